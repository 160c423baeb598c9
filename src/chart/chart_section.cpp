/*
 * Turns the head of a notes.chart file into text and pulls key/value pairs out of its [Song]
 * section. decode_chart_head trims a UTF-8 sequence cut by the read limit before decoding, and its
 * text feeds parse_chart_song_section.
 */
#include "chart/chart_section.hpp"

#include <algorithm>
#include <cstdint>

#include "core/ascii_case.hpp"
#include "core/text_decode.hpp"

namespace brevanta {
namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for bytes that start none.
size_t sequence_length(uint8_t lead) {
  // Lead bytes C0, C1 and F5 and above never start valid UTF-8, so they get 0 like ASCII and
  // continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Walks back at most three bytes to the last lead byte and drops it with its continuations when
// its sequence needs more bytes than remain: a tail E2 82 (needs 3, has 2) loses both bytes, E2 82
// AC stays whole, and an ASCII last byte keeps everything.
std::string_view drop_cut_sequence(std::string_view bytes) {
  const size_t lookback = std::min<size_t>(bytes.size(), 3);
  for (size_t back = 1; back <= lookback; ++back) {
    const auto b = static_cast<uint8_t>(bytes[bytes.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: keep looking for its lead
    const size_t need = sequence_length(b);
    return need > back ? bytes.substr(0, bytes.size() - back) : bytes;
  }
  return bytes;
}

std::string_view strip_quotes(std::string_view v) {
  while (v.starts_with('"')) v.remove_prefix(1);
  while (v.ends_with('"')) v.remove_suffix(1);
  return v;
}

}  // namespace

std::string decode_chart_head(std::string_view head, bool file_goes_on) {
  // UTF-16 heads are left whole, since the UTF-8 trimming does not apply to them.
  const bool utf16 = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
  if (file_goes_on && !utf16) head = drop_cut_sequence(head);
  return decode_text(head);
}

MetadataMap parse_chart_song_section(std::string_view text) {
  MetadataMap map;
  bool inside = false;
  while (!text.empty()) {
    const size_t eol = std::min(text.find('\n'), text.size());
    const std::string_view line = trim_text(text.substr(0, eol));
    // The min lets a last line without a newline empty the text and end the loop.
    text.remove_prefix(std::min(eol + 1, text.size()));
    if (!inside) {
      inside = equals_ignoring_ascii_case(line, "[Song]");
      continue;
    }
    // The next section header ends the parse, so only the first [Song] section is read.
    if (line.starts_with('[')) break;
    if (line == "{" || line == "}") continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = lower_text(trim_text(line.substr(0, eq)));
    if (key == "player2") continue;
    // A later duplicate key replaces the earlier one; Name = "My Song" gives key "name" and value
    // My Song.
    map.insert_or_assign(std::move(key), std::string(trim_text(strip_quotes(trim_text(line.substr(eq + 1))))));
  }
  return map;
}

}  // namespace brevanta
