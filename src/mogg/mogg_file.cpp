/*
 * Locates the Ogg stream inside a MOGG from the little-endian offset stored in bytes 4 to 7, and
 * accepts only the layout whose first byte is kPlainLayout.
 */
#include "mogg/mogg_file.hpp"

#include <cstdint>

namespace brevanta {

namespace {
constexpr unsigned char kPlainLayout = 10;
}

std::optional<std::string_view> mogg_ogg_stream(std::string_view mogg) {
  if (mogg.size() < 8 || static_cast<unsigned char>(mogg[0]) != kPlainLayout) return std::nullopt;
  uint64_t offset = 0;
  for (int i = 0; i < 4; ++i) offset |= uint64_t{static_cast<unsigned char>(mogg[4 + i])} << (8 * i);
  // An offset equal to the size gives an empty view; only an offset beyond the end is refused.
  if (offset > mogg.size()) return std::nullopt;
  return mogg.substr(static_cast<size_t>(offset));
}

}  // namespace brevanta
