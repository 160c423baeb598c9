/*
 * Turns a package texture file into pixels or a PNG. It reads the header's format code and sides,
 * swaps each pair of bytes of the block data into the little-endian words decode_dxt expects, and
 * decodes the blocks to RGBA. texture_to_png then encodes the result, and each step gives nullopt
 * on failure.
 */
#include "mogg/texture.hpp"

#include "mogg/png_encode.hpp"

namespace brevanta {
namespace {

uint32_t le16(std::string_view b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

bool side_ok(uint32_t side) { return side >= 1 && side <= kTextureMaxSide; }

}  // namespace

std::optional<TextureHeader> read_texture_header(std::string_view file) {
  if (file.size() < kTextureHeaderSize) return std::nullopt;
  // Width is read from bytes 7 and 8 and height from bytes 9 and 10, little-endian; byte 1 holds
  // the format code, 4 for DXT1 and 8 for DXT5.
  TextureHeader header{.width = le16(file, 7), .height = le16(file, 9)};
  switch (file[1]) {
    case 4:
      header.format = DxtFormat::Dxt1;
      break;
    case 8:
      header.format = DxtFormat::Dxt5;
      break;
    default:
      return std::nullopt;
  }
  // Both sides must lie between 1 and kTextureMaxSide, so a zero side is refused.
  if (!side_ok(header.width) || !side_ok(header.height)) return std::nullopt;
  return header;
}

std::optional<TexturePixels> decode_texture(std::string_view file) {
  const auto header = read_texture_header(file);
  if (!header) return std::nullopt;
  const std::string_view data = file.substr(kTextureHeaderSize);
  // Only the blocks the image needs are swapped; the size is checked first so
  // that a large claim over little data allocates nothing.
  const uint64_t needed = dxt_data_size(header->width, header->height, header->format);
  if (needed > data.size()) return std::nullopt;
  std::string blocks(static_cast<size_t>(needed), '\0');
  // Block sizes are 8 or 16 bytes, so needed is even and i + 1 never passes the end of blocks;
  // data holds at least needed bytes, as checked above.
  for (size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i] = data[i + 1];
    blocks[i + 1] = data[i];
  }
  // decode_dxt checks the size again, and with blocks holding exactly the needed bytes that check
  // passes.
  auto rgba = decode_dxt(blocks, header->width, header->height, header->format);
  if (!rgba) return std::nullopt;
  return TexturePixels{header->width, header->height, std::move(*rgba)};
}

std::optional<std::string> texture_to_png(std::string_view file) {
  const auto pixels = decode_texture(file);
  if (!pixels) return std::nullopt;
  return encode_png_rgba(pixels->rgba, pixels->width, pixels->height);
}

}  // namespace brevanta
