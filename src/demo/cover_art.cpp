/*
 * Paints an opaque RGBA cover: a diagonal gradient in eight flat bands, drawn over by a disc and,
 * in the bottom quarter, optional accent stripes.
 */
#include "demo/cover_art.hpp"

#include <algorithm>

namespace brevanta::demo {
namespace {

uint8_t mix(uint8_t a, uint8_t b, int step, int steps) {
  // Integer weighted average: step 0 gives a, and a step equal to steps gives b.
  return static_cast<uint8_t>((a * (steps - step) + b * step) / steps);
}

}  // namespace

std::vector<uint8_t> render_cover(const CoverStyle& style, uint32_t width, uint32_t height) {
  constexpr int kBands = 8;
  std::vector<uint8_t> rgba(size_t{width} * height * 4);
  const int64_t w = width, h = height;
  // For 256x256 the disc is centred at (153, 102) with radius 64; the ring spans radii 48 to 51
  // and the hole radius 8.
  const int64_t cx = w * 3 / 5, cy = h * 2 / 5, radius = std::min(w, h) / 4;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      // Band runs 0 to 7 along x+y and is blended over 7 steps, so the top-left corner gets
      // exactly from and the bottom-right corner exactly to.
      const int band = static_cast<int>((x + y) * kBands / (w + h));
      Rgb c{mix(style.from.r, style.to.r, band, kBands - 1), mix(style.from.g, style.to.g, band, kBands - 1),
            mix(style.from.b, style.to.b, band, kBands - 1)};
      const int64_t dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
      if (d2 <= radius * radius) {
        // A disc with a darker ring and a hole, like a record label.
        const bool ring = d2 >= (radius * 3 / 4) * (radius * 3 / 4) && d2 <= (radius * 4 / 5) * (radius * 4 / 5);
        const bool hole = d2 <= (radius / 8) * (radius / 8);
        c = hole   ? style.from
            : ring ? Rgb{static_cast<uint8_t>(style.accent.r / 2), static_cast<uint8_t>(style.accent.g / 2),
                         static_cast<uint8_t>(style.accent.b / 2)}
                   : style.accent;
      } else if (style.stripes > 0 && y > h * 3 / 4 && ((y - h * 3 / 4) * style.stripes * 2 / (h / 4)) % 2 == 0) {
        // Below three quarters of the height, rows are cut into 2*stripes equal blocks and the
        // even blocks are painted accent.
        c = style.accent;
      }
      uint8_t* p = &rgba[static_cast<size_t>(y * w + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = 255;
    }
  }
  return rgba;
}

}  // namespace brevanta::demo
