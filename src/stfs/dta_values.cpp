/*
 * Reads numbers, rank tiers, genres and trimmed text out of DTA atom text. read_digits does
 * overflow-checked accumulation for both integer readers. rank_tier counts how many thresholds in
 * a fixed per-instrument table a rank reaches. reshape_genre and trim step through UTF-8 by the
 * length that each lead byte gives. trim decodes code points and tests them against a fixed
 * Unicode white-space set, and append_upper hands every non-ASCII character to GLib for
 * upper-casing.
 */
#include "stfs/dta_values.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace brevanta::dta {
namespace {

struct RankTable {
  std::string_view instrument;
  std::string_view difficulty;
  // The thresholds ascend; the tier is the number of them the rank reaches.
  std::array<int64_t, 6> thresholds;
};

constexpr std::array<RankTable, 9> kRankTables{{
    {"drum", "drums", {124, 151, 178, 242, 345, 448}},
    {"drums", "drums", {124, 151, 178, 242, 345, 448}},
    {"guitar", "guitar", {139, 176, 221, 267, 333, 409}},
    {"bass", "bass", {135, 181, 228, 293, 364, 436}},
    {"vocals", "vocals", {132, 175, 218, 279, 353, 427}},
    {"keys", "keys", {153, 211, 269, 327, 385, 443}},
    {"real_keys", "real_keys", {153, 211, 269, 327, 385, 443}},
    {"real_guitar", "real_guitar", {150, 205, 264, 323, 382, 442}},
    {"real_bass", "real_bass", {150, 208, 267, 325, 384, 442}},
}};

// Magnitude of a run of decimal digits, or nothing when it is empty, holds
// anything else or exceeds `limit`.
std::optional<uint64_t> read_digits(std::string_view digits, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<uint64_t>(c - '0');
    // The check runs before multiplying: value * 10 + d exceeds limit exactly when value > (limit
    // - d) / 10. With the uint64 maximum as limit and value 1844674407370955161, a final digit 5
    // passes and 6 is rejected.
    if (value > (limit - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

// Length of the UTF-8 sequence that starts with `lead` (the text is valid).
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes without validating, trusting the length to match the lead byte. For example, "\xC2\xA0"
// gives (0x02 << 6) | 0x20 = 0xA0, a no-break space that trim strips.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
    case 3:
      return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    default:
      return (byte(0) & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 | (byte(3) & 0x3Fu);
  }
}

// Full upper-casing of one character; ASCII is done here so that the result
// never depends on a Turkish locale's dotted I.
void append_upper(std::string& out, std::string_view character) {
  if (character.size() == 1) {
    const char c = character[0];
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return;
  }
  // g_utf8_strup returns a newly allocated string that must be released with g_free; the
  // unique_ptr frees it even if append throws.
  const std::unique_ptr<gchar, decltype(&g_free)> upper(
      g_utf8_strup(character.data(), static_cast<gssize>(character.size())), &g_free);
  out.append(upper.get());
}

}  // namespace

std::optional<uint64_t> read_unsigned(std::string_view text) {
  // Only one leading '+' is removed, so "++1" fails in read_digits.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return read_digits(text, std::numeric_limits<uint64_t>::max());
}

std::optional<int64_t> read_signed(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // The limit for a negative number is one higher, so "-9223372036854775808" parses. That
  // magnitude cannot be negated as an int64, which is why it gets its own branch below.
  const auto magnitude = read_digits(text, negative ? kMax + 1 : kMax);
  if (!magnitude) return std::nullopt;
  if (negative) return *magnitude == kMax + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(*magnitude);
  return static_cast<int64_t>(*magnitude);
}

std::optional<Tier> rank_tier(std::string_view instrument, int64_t rank) {
  if (rank < 1) return std::nullopt;
  for (const auto& table : kRankTables) {
    // The names "drum" and "drums" both map to the difficulty "drums".
    if (table.instrument != instrument) continue;
    int32_t tier = 0;
    // Guitar rank 200 reaches 139 and 176, giving tier 2. Rank 50 reaches none, and the result is
    // raised to tier 1.
    for (const int64_t threshold : table.thresholds) tier += threshold <= rank ? 1 : 0;
    return Tier{table.difficulty, tier < 1 ? 1 : tier};
  }
  return std::nullopt;
}

std::string reshape_genre(std::string_view genre) {
  std::string out;
  out.reserve(genre.size());
  bool upper_next = true;
  for (std::size_t i = 0; i < genre.size();) {
    // The min stops a sequence cut off at the end of the text from reading past it.
    const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(genre[i])), genre.size() - i);
    const std::string_view character = genre.substr(i, length);
    i += length;
    // "alt_rock-metal" becomes "Alt Rock Metal". Characters after the first of each word are
    // copied unchanged, not lower-cased, and two separators in a row give two spaces.
    if (character == "-" || character == "_") {
      out.push_back(' ');
      upper_next = true;
    } else if (upper_next) {
      append_upper(out, character);
      upper_next = false;
    } else {
      out.append(character);
    }
  }
  return out;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(text[begin])), text.size() - begin);
    if (!is_white_space(decode_at(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(decode_at(text, start, end - start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace brevanta::dta
