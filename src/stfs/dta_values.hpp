#pragma once
// Reading values out of songs.dta text: numbers, ranks, genres, trimming.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevanta::dta {

// Optional '+', then decimal digits only, within 64 bits.
std::optional<uint64_t> read_unsigned(std::string_view text);

// Optional '+' or '-', then decimal digits only, within 64 bits.
std::optional<int64_t> read_signed(std::string_view text);

// Difficulty name and tier (1 to 6) for a rank of an instrument named as in
// the `rank` field; nothing for unknown instruments and ranks below 1.
struct Tier {
  std::string_view difficulty;
  int32_t tier = 0;
};
std::optional<Tier> rank_tier(std::string_view instrument, int64_t rank);

// '-' and '_' become spaces; the first character and each one after such a
// separator is upper-cased.
std::string reshape_genre(std::string_view genre);

// Strips Unicode white space from both ends of UTF-8 text.
std::string_view trim(std::string_view text);

}  // namespace brevanta::dta
