/*
 * Normalizes song metadata text: trims Unicode white space, lower-cases keys, parses "key = value"
 * lines into a MetadataMap and applies that map to a Song. apply_metadata gives each Song field a
 * list of alias keys; first_present picks the first alias in the map, and the apply helpers write
 * only a field that is still empty or zero. Numbers are parsed strictly, with no partial or
 * overflowing values, and every "diff_" key with a signed 32-bit value becomes a difficulty tier.
 */
#include "song/metadata.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/ascii_case.hpp"
#include "core/text_utf8.hpp"

namespace brevanta {
namespace {

// Space plus the control characters tab through carriage return.
bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The White_Space code points above ASCII, in UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Gives the byte length of the first wide space that matches, or 0 when none does.
template <class Match>
size_t wide_space(Match&& match) {
  for (auto sp : kWideSpaces)
    if (match(sp)) return sp.size();
  return 0;
}

// Expects non-empty text; a byte below 0x80 cannot start a multi-byte character, so only the ASCII
// test is needed.
size_t space_at_front(std::string_view s) {
  const auto c = static_cast<unsigned char>(s.front());
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  return wide_space([&](std::string_view sp) { return s.starts_with(sp); });
}

// A multi-byte character always ends in a byte of 0x80 or above, so an ASCII last byte rules out
// every wide space.
size_t space_at_back(std::string_view s) {
  const auto c = static_cast<unsigned char>(s.back());
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  return wide_space([&](std::string_view sp) { return s.ends_with(sp); });
}

struct GFree {
  void operator()(gchar* p) const { g_free(p); }
};

// g_utf8_strdown stops at a NUL, so text with NULs is lowered piece by piece.
void append_lowered(std::string& out, std::string_view valid_utf8) {
  // "Ab\0Cd" becomes "ab\0cd": each piece between NULs is lowered and the NULs are put back in
  // place; a trailing NUL ends with an empty piece and no extra NUL.
  size_t start = 0;
  while (start <= valid_utf8.size()) {
    const size_t nul = std::min(valid_utf8.find('\0', start), valid_utf8.size());
    const std::string_view piece = valid_utf8.substr(start, nul - start);
    if (!piece.empty()) {
      std::unique_ptr<gchar, GFree> low(g_utf8_strdown(piece.data(), static_cast<gssize>(piece.size())));
      // If lowering yields nothing, that piece is dropped from the output.
      if (low) out.append(low.get());
    }
    if (nul == valid_utf8.size()) break;
    out.push_back('\0');
    start = nul + 1;
  }
}

// Empty text is not a number.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An optional '+', then digits only; anything else (a sign '-', a decimal
// point, an overflow) is no number.
std::optional<uint64_t> parse_unsigned(std::string_view s) {
  // "+42" gives 42; "-1", "4.0" and "18446744073709551616" give nothing, the last because
  // from_chars reports it out of range.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (!all_digits(s)) return std::nullopt;
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<int32_t> parse_signed(std::string_view s) {
  bool negative = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!all_digits(s)) return std::nullopt;
  // Reads the magnitude wide, so -2147483648 fits while 2147483648 does not.
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  // Negative values may reach 2147483648 in magnitude, positive ones only 2147483647.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  // Negated in 64 bits, so -2147483648 is formed without overflowing an int32.
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}

// The value of the first of `keys` present in the map, trimmed.
template <size_t N>
std::optional<std::string_view> first_present(const MetadataMap& map, const std::array<std::string_view, N>& keys) {
  for (auto key : keys) {
    // The first alias present decides, even when its trimmed value is empty; later aliases are not
    // consulted.
    if (auto it = map.find(std::string(key)); it != map.end()) return trim_text(it->second);
  }
  return std::nullopt;
}

template <size_t N>
void apply_text(const MetadataMap& map, const std::array<std::string_view, N>& keys, std::string& field) {
  // A field already set by an earlier source is kept.
  if (!field.empty()) return;
  if (auto v = first_present(map, keys)) field.assign(*v);
}

template <size_t N>
void apply_unsigned(const MetadataMap& map, const std::array<std::string_view, N>& keys, uint64_t& field) {
  // Zero counts as unset; a present value that does not parse leaves the field at 0 without trying
  // later aliases.
  if (field != 0) return;
  if (auto v = first_present(map, keys)) {
    if (auto n = parse_unsigned(*v)) field = *n;
  }
}

template <class... Keys>
constexpr auto keys(Keys... k) {
  return std::array<std::string_view, sizeof...(Keys)>{k...};
}

}  // namespace

// Returns a view into the input, with no copy made.
std::string_view trim_text(std::string_view text) {
  while (!text.empty()) {
    const size_t n = space_at_front(text);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    const size_t n = space_at_back(text);
    if (n == 0) break;
    text.remove_suffix(n);
  }
  return text;
}

std::string lower_text(std::string_view text) {
  // Pure ASCII takes the fast path; anything else is repaired to valid UTF-8 first, as
  // append_lowered requires.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return ascii_lowered(text);
  std::string out;
  out.reserve(text.size());
  append_lowered(out, utf8_repair(text));
  return out;
}

MetadataMap parse_metadata_map(std::string_view text) {
  MetadataMap map;
  while (!text.empty()) {
    // The last line needs no newline; a trailing CR is removed by trim_text.
    const size_t eol = std::min(text.find('\n'), text.size());
    const std::string_view line = trim_text(text.substr(0, eol));
    text.remove_prefix(std::min(eol + 1, text.size()));
    // Section headers are skipped rather than tracked, so keys from every section land in one map.
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') continue;
    // Only the first '=' splits, so "a = b=c" gives key "a" and value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = lower_text(trim_text(line.substr(0, eq)));
    if (key.empty()) continue;
    map.insert_or_assign(std::move(key), std::string(trim_text(line.substr(eq + 1))));
  }
  return map;
}

void apply_metadata(const MetadataMap& map, Song& song) {
  // When both are present, "name" takes precedence over "title".
  apply_text(map, keys("name", "title"), song.name);
  apply_text(map, keys("artist"), song.artist);
  apply_text(map, keys("album"), song.album);
  apply_text(map, keys("genre"), song.genre);
  apply_text(map, keys("year"), song.year);
  apply_text(map, keys("charter", "frets"), song.charter);
  apply_text(map, keys("icon"), song.icon);
  apply_unsigned(map, keys("song_length", "length"), song.songLengthMs);
  apply_unsigned(map, keys("preview_start_time", "preview_start"), song.previewStartMs);

  constexpr std::string_view kDiff = "diff_";
  // The map is sorted by bytes, so starting at "diff_" and stopping at the first key without that
  // prefix visits exactly the diff_ keys.
  for (auto it = map.lower_bound(std::string(kDiff)); it != map.end() && it->first.starts_with(kDiff); ++it) {
    // "diff_guitar = 4" stores guitar at 4; try_emplace keeps a tier already set by an earlier
    // source.
    if (auto tier = parse_signed(trim_text(it->second)))
      song.difficulties.try_emplace(it->first.substr(kDiff.size()), *tier);
  }
}

}  // namespace brevanta
