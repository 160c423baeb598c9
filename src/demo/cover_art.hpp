#pragma once
// Generated album covers: flat colour bands, a disc and stripes, so that each
// demo song has art of its own and the PNGs stay small.
#include <cstdint>
#include <vector>

namespace brevanta::demo {

struct Rgb {
  uint8_t r, g, b;
};

struct CoverStyle {
  Rgb from;    // top left of the background
  Rgb to;      // bottom right
  Rgb accent;  // disc and stripes
  int stripes = 0;
};

// width x height x 4 bytes, rows top to bottom, fully opaque.
std::vector<uint8_t> render_cover(const CoverStyle& style, uint32_t width, uint32_t height);

}  // namespace brevanta::demo
