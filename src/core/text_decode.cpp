/*
 * Turns text file bytes into UTF-8. A leading byte-order mark picks UTF-8 or one of the two UTF-16
 * byte orders; otherwise valid UTF-8 passes through and anything else is read as Latin-1. UTF-16
 * and Latin-1 output is built through append_utf8, and UTF-8 input goes through utf8_repair.
 */
#include "core/text_decode.hpp"

#include <cstdint>

#include "core/text_utf8.hpp"

namespace brevanta {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string decode_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;  // an odd trailing byte is dropped
  const auto unit = [&](size_t i) -> uint16_t {
    const auto a = static_cast<uint8_t>(bytes[2 * i]);
    const auto b = static_cast<uint8_t>(bytes[2 * i + 1]);
    return little_endian ? static_cast<uint16_t>(a | (b << 8)) : static_cast<uint16_t>((a << 8) | b);
  };
  for (size_t i = 0; i < units; ++i) {
    const uint16_t u = unit(i);
    // A high surrogate joins a following low one: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // U+1F600. A high surrogate with no low partner becomes U+FFFD, and the next unit is then read
    // on its own.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < units) {
        const uint16_t next = unit(i + 1);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
          ++i;
          continue;
        }
      }
      append_utf8(out, kReplacement);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

// Picks the 1 to 4 byte form by range; U+00E9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string decode_text(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return utf8_repair(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return decode_utf16(bytes.substr(2), true);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return decode_utf16(bytes.substr(2), false);
  std::string repaired = utf8_repair(bytes);
  // Equal only when every byte was already valid UTF-8.
  if (repaired == bytes) return repaired;
  std::string out;
  out.reserve(bytes.size() * 2);
  // Latin-1 fallback: each byte is its own code point, so 0xE9 becomes 0xC3 0xA9. Each byte needs
  // at most two output bytes, hence the doubled reserve.
  for (char c : bytes) append_utf8(out, static_cast<uint8_t>(c));
  return out;
}

}  // namespace brevanta
