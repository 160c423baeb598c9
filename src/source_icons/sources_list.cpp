/*
 * Repairs the text's UTF-8, then splits it on newlines and keeps each line that contains the
 * three-character separator as a key and title pair, both trimmed, skipping any line whose title
 * is empty.
 */
#include "source_icons/sources_list.hpp"

#include "core/text_utf8.hpp"
#include "song/metadata.hpp"

namespace brevanta {

std::vector<SourceLine> parse_sources_list(std::string_view raw) {
  constexpr std::string_view kSeparator = "'='";
  const std::string text = utf8_repair(raw);
  std::vector<SourceLine> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // The last line needs no trailing newline: npos empties rest, so the loop ends right after it.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Only the first separator splits the line, so "a'='b'='c" gives key "a" and title "b'='c".
    const size_t sep = line.find(kSeparator);
    if (sep == std::string_view::npos) continue;
    const std::string_view title = trim_text(line.substr(sep + kSeparator.size()));
    if (title.empty()) continue;
    lines.push_back({std::string(trim_text(line.substr(0, sep))), std::string(title)});
  }
  return lines;
}

}  // namespace brevanta
