#pragma once
// Builds DXT blocks and Rock Band .png_xbox textures in memory, for tests,
// benchmarks and fuzz seeds. Written from the format's description, apart
// from the reader.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brevanta::test {

inline uint16_t rgb565(uint32_t r5, uint32_t g6, uint32_t b5) { return static_cast<uint16_t>(r5 << 11 | g6 << 5 | b5); }

namespace texture_detail {
inline void put_le(std::string& out, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
}  // namespace texture_detail

// The colour half of a block: two 5-6-5 colours and an index (0 to 3) per
// pixel, pixel 0 at the top left, row by row. Little-endian words.
inline std::string colour_block(uint16_t c0, uint16_t c1, const std::array<uint8_t, 16>& indices) {
  std::string out;
  texture_detail::put_le(out, c0, 2);
  texture_detail::put_le(out, c1, 2);
  uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= uint32_t{indices[i] & 3u} << (2 * i);
  texture_detail::put_le(out, bits, 4);
  return out;
}

// The alpha half of a DXT5 block: two alpha values and a code (0 to 7) per pixel.
inline std::string alpha_block(uint8_t a0, uint8_t a1, const std::array<uint8_t, 16>& codes) {
  std::string out{static_cast<char>(a0), static_cast<char>(a1)};
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= uint64_t{codes[i] & 7u} << (3 * i);
  texture_detail::put_le(out, bits, 6);
  return out;
}

inline constexpr std::array<uint8_t, 16> all16(uint8_t v) {
  std::array<uint8_t, 16> a{};
  a.fill(v);
  return a;
}

// A .png_xbox file: 32-byte header (bits per pixel at 1, width at 7, height at
// 9, little-endian) and the blocks with the two bytes of every 16-bit word swapped.
inline std::string png_xbox(uint8_t bits_per_pixel, uint16_t width, uint16_t height, std::string_view blocks) {
  std::string out(32, '\0');
  out[0] = 1;
  out[1] = static_cast<char>(bits_per_pixel);
  out[2] = bits_per_pixel == 4 ? 0x08 : 0x18;
  out[7] = static_cast<char>(width & 0xFF);
  out[8] = static_cast<char>(width >> 8);
  out[9] = static_cast<char>(height & 0xFF);
  out[10] = static_cast<char>(height >> 8);
  std::string data(blocks);
  for (size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
  return out + data;
}

}  // namespace brevanta::test
