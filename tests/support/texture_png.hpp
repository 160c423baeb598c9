/*
 * png_chunk_names and base64_decode walk raw bytes by hand. decode_png hands the buffer to libspng
 * and always asks for RGBA8 output, keeping the header's bit depth and colour type alongside the
 * pixels.
 */
#pragma once
// Reads PNG files back in tests: from a data URL's Base64, the chunk names in
// order, and the pixels as RGBA8 decoded with libspng.
#include <spng.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanta::test {

inline std::vector<std::string> png_chunk_names(std::string_view png) {
  std::vector<std::string> names;
  // Starts after the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte name,
  // its data and a 4-byte CRC, hence 12 plus length. It stops once fewer than 12 bytes remain.
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[at + i]);
    names.emplace_back(png.substr(at + 4, 4));
    at += 12 + size_t{length};
  }
  return names;
}

// Standard Base64 with padding back to bytes (input assumed valid).
inline std::string base64_decode(std::string_view text) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const size_t v = kAlphabet.find(c);
    // Padding '=' is not in the alphabet, so it ends decoding.
    if (v == std::string_view::npos) break;
    bits = bits << 6 | static_cast<uint32_t>(v);
    // Each character adds 6 bits, and a byte is emitted whenever 8 are available, so 4 characters
    // give 24 bits, which is 3 bytes.
    if ((count += 6) >= 8) {
      count -= 8;
      out.push_back(static_cast<char>(bits >> count & 0xFF));
    }
  }
  return out;
}

struct DecodedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bit_depth = 0;
  uint8_t color_type = 0;
  std::vector<uint8_t> rgba;
};

inline std::optional<DecodedPng> decode_png(std::string_view png) {
  struct Free {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
  };
  std::unique_ptr<spng_ctx, Free> ctx(spng_ctx_new(0));
  if (!ctx || spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0) return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  size_t size = 0;
  // The RGBA8 size is width times height times 4, so a 2 by 2 image needs 16 bytes.
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
  DecodedPng out{ihdr.width, ihdr.height, ihdr.bit_depth, ihdr.color_type, std::vector<uint8_t>(size)};
  if (spng_decode_image(ctx.get(), out.rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) return std::nullopt;
  return out;
}

}  // namespace brevanta::test
