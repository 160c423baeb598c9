#pragma once
// RGBA pixels to a PNG file.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brevanta {

// 8 bits per channel, colour type RGBA, non-interlaced; only the IHDR, IDAT
// and IEND chunks. Tuned for speed on decoded textures (no row filters, fast
// deflate). `rgba` holds width x height x 4 bytes, rows top to bottom.
// Nothing when the encoder refuses the image.
std::optional<std::string> encode_png_rgba(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

}  // namespace brevanta
