#pragma once
// RGBA pixels to a Rock Band .png_xbox texture: a 32-byte header and DXT1
// blocks stored as big-endian 16-bit words.
#include <cstdint>
#include <span>
#include <string>

namespace brevanta::demo {

// `rgba` holds width x height x 4 bytes; width and height are multiples of 4
// from 4 to 4096. Alpha is dropped: DXT1 in four-colour mode is opaque.
std::string encode_png_xbox(std::span<const uint8_t> rgba, uint16_t width, uint16_t height);

}  // namespace brevanta::demo
