/*
 * Compresses RGBA pixels into DXT1 blocks behind a fixed 32-byte header. encode_png_xbox fills in
 * the header, then visits the image in 4x4 blocks, row by row. It hands each block's sixteen
 * pixels to encode_block, which picks two 565 end points and a 2-bit palette index for each pixel.
 */
#include "demo/xbox_texture.hpp"

#include <array>

namespace brevanta::demo {
namespace {

struct Colour {
  int r, g, b;
};

// Keeps the top 5, 6 and 5 bits of each channel; from565 widens them back by repeating the top
// bits, so 31 becomes 255 and 16 becomes 132.
uint16_t to565(const Colour& c) { return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

Colour from565(uint16_t v) {
  const int r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
  return {r5 * 8 + r5 / 4, g6 * 4 + g6 / 16, b5 * 8 + b5 / 4};
}

int distance(const Colour& a, const Colour& b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// A weighted sum favouring green, used only to order the block's pixels by lightness.
int brightness(const Colour& c) { return c.r * 3 + c.g * 6 + c.b; }

void put_word(std::string& out, uint16_t v) {
  // Stored big-endian: the byte-swapped form of DXT's little-endian words.
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}

// The block's darkest and brightest pixels as end points, every pixel at the
// nearest of the four palette colours.
void encode_block(const std::array<Colour, 16>& px, std::string& out) {
  Colour lo = px[0], hi = px[0];
  for (const Colour& c : px) {
    if (brightness(c) < brightness(lo)) lo = c;
    if (brightness(c) > brightness(hi)) hi = c;
  }
  uint16_t c0 = to565(hi), c1 = to565(lo);
  // DXT1 draws four opaque colours only when the first end point is the larger word, so the larger
  // one goes first.
  if (c0 < c1) std::swap(c0, c1);
  uint32_t indices = 0;
  if (c0 != c1) {  // equal end points: every index 0 draws c0
    const Colour a = from565(c0), b = from565(c1);
    // Entries 2 and 3 lie a third and two thirds of the way from a to b.
    const std::array<Colour, 4> palette{a, b, Colour{(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3},
                                        Colour{(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3}};
    for (uint32_t i = 0; i < 16; ++i) {
      uint32_t best = 0;
      for (uint32_t k = 1; k < 4; ++k)
        if (distance(px[i], palette[k]) < distance(px[i], palette[best])) best = k;
      // Pixel i, counted row by row within the block, takes bits 2i and 2i+1; the low 16 bits are
      // written first.
      indices |= best << (2 * i);
    }
  }
  put_word(out, c0);
  put_word(out, c1);
  put_word(out, static_cast<uint16_t>(indices & 0xFFFF));
  put_word(out, static_cast<uint16_t>(indices >> 16));
}

}  // namespace

std::string encode_png_xbox(std::span<const uint8_t> rgba, uint16_t width, uint16_t height) {
  std::string out(32, '\0');
  out[0] = 1;     // version
  out[1] = 4;     // bits per pixel: DXT1
  out[2] = 0x08;  // format
  // Width and height are stored as little-endian 16-bit values, unlike the block words.
  out[7] = static_cast<char>(width & 0xFF);
  out[8] = static_cast<char>(width >> 8);
  out[9] = static_cast<char>(height & 0xFF);
  out[10] = static_cast<char>(height >> 8);
  // DXT1 stores 8 bytes per 16 pixels, half a byte each: 64x64 pixels need 2048 bytes after the
  // header.
  out.reserve(32 + size_t{width} * height / 2);
  for (uint32_t by = 0; by < height / 4u; ++by) {
    for (uint32_t bx = 0; bx < width / 4u; ++bx) {
      std::array<Colour, 16> px{};
      for (uint32_t i = 0; i < 16; ++i) {
        const size_t at = (size_t{by * 4 + i / 4} * width + bx * 4 + i % 4) * 4;
        px[i] = {rgba[at], rgba[at + 1], rgba[at + 2]};
      }
      encode_block(px, out);
    }
  }
  return out;
}

}  // namespace brevanta::demo
