#pragma once
// Rock Band album textures (.png_xbox): a 32-byte header, then DXT1 or DXT5
// blocks stored as big-endian 16-bit words.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mogg/dxt.hpp"

namespace brevanta {

inline constexpr size_t kTextureHeaderSize = 32;
inline constexpr uint32_t kTextureMaxSide = 4096;

struct TextureHeader {
  DxtFormat format = DxtFormat::Dxt1;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Nothing when the file is shorter than the header, its bits per pixel are
// neither 4 (DXT1) nor 8 (DXT5), or a side lies outside 1 to 4096.
std::optional<TextureHeader> read_texture_header(std::string_view file);

// The texture's pixels as RGBA; nothing for a bad header or too little data.
struct TexturePixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};
std::optional<TexturePixels> decode_texture(std::string_view file);

// The texture as a PNG file.
std::optional<std::string> texture_to_png(std::string_view file);

}  // namespace brevanta
