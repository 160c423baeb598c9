/*
 * Decodes DXT1 and DXT5 block-compressed images into RGBA pixels. decode_dxt walks the blocks row
 * by row, and decode_block expands each 8- or 16-byte block into 16 texels through a four-entry
 * colour palette and, for DXT5, an eight-entry alpha palette. The texels are then copied into the
 * output, clipped at the right and bottom edges. dxt_data_size gives the block bytes an image
 * needs, and it is checked before anything is allocated.
 */
#include "mogg/dxt.hpp"

#include <algorithm>
#include <array>

namespace brevanta {
namespace {

using Rgba = std::array<uint8_t, 4>;

uint32_t byte_at(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }
uint32_t le16(std::string_view b, size_t at) { return byte_at(b, at) | byte_at(b, at + 1) << 8; }
uint32_t le32(std::string_view b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// Widens the 5- and 6-bit fields to 8 bits by repeating their top bits: red 31 gives 248 + 7 =
// 255, red 16 gives 128 + 4 = 132, and green 63 gives 252 + 3 = 255.
Rgba expand565(uint32_t c) {
  const uint32_t r = c >> 11 & 0x1F, g = c >> 5 & 0x3F, b = c & 0x1F;
  return {static_cast<uint8_t>(r * 8 + r / 4), static_cast<uint8_t>(g * 4 + g / 16),
          static_cast<uint8_t>(b * 8 + b / 4), 255};
}

// A weighted average of the RGB channels that rounds down, with alpha always 255; weights 2 and 1
// over 3 applied to 255 and 0 give 170.
Rgba blend(const Rgba& a, uint32_t wa, const Rgba& b, uint32_t wb, uint32_t divisor) {
  Rgba out{0, 0, 0, 255};
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>((wa * a[i] + wb * b[i]) / divisor);
  return out;
}

std::array<Rgba, 4> colour_palette(std::string_view block, bool three_colour_mode_allowed) {
  const uint32_t c0 = le16(block, 0), c1 = le16(block, 2);
  const Rgba p0 = expand565(c0), p1 = expand565(c1);
  // Only DXT1 allows three-colour mode, and it is chosen when c0 <= c1 (equal endpoints included):
  // index 2 becomes the midpoint and index 3 becomes transparent black. DXT5 passes false, so its
  // colour always uses the two one-third blends.
  if (three_colour_mode_allowed && c0 <= c1) return {p0, p1, blend(p0, 1, p1, 1, 2), Rgba{0, 0, 0, 0}};
  return {p0, p1, blend(p0, 2, p1, 1, 3), blend(p0, 1, p1, 2, 3)};
}

// Interpolated alpha for codes 0 to 7. With a0 <= a1 the four inner codes
// weight a0 by 6 - code and a1 by code - 1 over 5 (weights that add up to one),
// and codes 6 and 7 are fully transparent and fully opaque.
std::array<uint8_t, 8> alpha_palette(uint32_t a0, uint32_t a1) {
  std::array<uint8_t, 8> a{static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
  if (a0 > a1) {
    // With a0 = 255, a1 = 0, code 2 gets (6 * 255 + 0) / 7 = 218, and the values step down to code
    // 7 at 36.
    for (uint32_t code = 2; code < 8; ++code) a[code] = static_cast<uint8_t>(((8 - code) * a0 + (code - 1) * a1) / 7);
  } else {
    for (uint32_t code = 2; code < 6; ++code) a[code] = static_cast<uint8_t>(((6 - code) * a0 + (code - 1) * a1) / 5);
    a[6] = 0;
    a[7] = 255;
  }
  return a;
}

void decode_block(std::string_view block, DxtFormat format, std::array<Rgba, 16>& out) {
  const bool dxt5 = format == DxtFormat::Dxt5;
  // A DXT5 block starts with 8 bytes of alpha (two endpoints and 48 bits of codes), and its colour
  // half follows; a DXT1 block is colour only.
  const std::string_view colour = dxt5 ? block.substr(8, 8) : block.substr(0, 8);
  const std::array<Rgba, 4> palette = colour_palette(colour, !dxt5);
  const uint32_t indices = le32(colour, 4);
  // Two-bit indices with texel 0 in the lowest bits, row-major, so texel i sits at row i / 4 and
  // column i % 4.
  for (int i = 0; i < 16; ++i) out[i] = palette[indices >> (2 * i) & 3];
  if (!dxt5) return;
  const std::array<uint8_t, 8> alpha = alpha_palette(byte_at(block, 0), byte_at(block, 1));
  uint64_t codes = 0;
  // The six code bytes are assembled little-endian into 48 bits, so texel i's 3-bit code sits at
  // bit 3 * i.
  for (int i = 0; i < 6; ++i) codes |= uint64_t{byte_at(block, 2 + i)} << (8 * i);
  for (int i = 0; i < 16; ++i) out[i][3] = alpha[codes >> (3 * i) & 7];
}

size_t block_size(DxtFormat format) { return format == DxtFormat::Dxt1 ? 8 : 16; }

}  // namespace

uint64_t dxt_data_size(uint32_t width, uint32_t height, DxtFormat format) {
  // Each side is rounded up to whole blocks in 64-bit arithmetic: 5 x 3 pixels is 2 x 1 blocks,
  // which is 16 bytes in DXT1 or 32 in DXT5.
  return (uint64_t{width} + 3) / 4 * ((uint64_t{height} + 3) / 4) * block_size(format);
}

std::optional<std::vector<uint8_t>> decode_dxt(std::string_view blocks, uint32_t width, uint32_t height,
                                               DxtFormat format) {
  if (dxt_data_size(width, height, format) > blocks.size()) return std::nullopt;
  const size_t across = (size_t{width} + 3) / 4, down = (size_t{height} + 3) / 4, size = block_size(format);
  const size_t row_bytes = size_t{width} * 4;
  std::vector<uint8_t> pixels(row_bytes * height);
  std::array<Rgba, 16> texels;
  for (size_t by = 0; by < down; ++by) {
    for (size_t bx = 0; bx < across; ++bx) {
      decode_block(blocks.substr((by * across + bx) * size, size), format, texels);
      // Since bx < across, width - bx * 4 is at least 1; a width of 5 with bx = 1 copies a single
      // column.
      const size_t columns = std::min<size_t>(4, width - bx * 4), rows = std::min<size_t>(4, height - by * 4);
      for (size_t y = 0; y < rows; ++y) {
        // bx * 16 is bx * 4 pixels of 4 bytes each.
        uint8_t* dest = pixels.data() + (by * 4 + y) * row_bytes + bx * 16;
        for (size_t x = 0; x < columns; ++x)
          std::copy(texels[y * 4 + x].begin(), texels[y * 4 + x].end(), dest + x * 4);
      }
    }
  }
  return pixels;
}

}  // namespace brevanta
