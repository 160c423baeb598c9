// .png_xbox textures: header checks, byte swapping, DXT decoding and the PNG
// encoding of whatever decodes. The decoded size must follow the header, and
// nothing may be allocated for blocks the data does not hold.
#include "mogg/texture.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mogg/png_encode.hpp"

using namespace brevanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto header = read_texture_header(bytes);
  const auto pixels = decode_texture(bytes);
  if (!header) {
    if (pixels) __builtin_trap();
    return 0;
  }
  const bool enough = dxt_data_size(header->width, header->height, header->format) <= size - kTextureHeaderSize;
  if (pixels.has_value() != enough) __builtin_trap();
  if (!pixels) return 0;
  if (pixels->width != header->width || pixels->height != header->height ||
      pixels->rgba.size() != uint64_t{header->width} * header->height * 4)
    __builtin_trap();
  if (!encode_png_rgba(pixels->rgba, pixels->width, pixels->height)) __builtin_trap();
  return 0;
}
