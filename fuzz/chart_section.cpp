// The [Song] section of a notes.chart head, as the folder reader sees it.
#include "chart/chart_section.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace brevanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Only the head is decoded; the flag tells the decoder whether the file runs on past
  // kChartHeadBytes.
  const std::string_view head = bytes.substr(0, kChartHeadBytes);
  const MetadataMap map = parse_chart_song_section(decode_chart_head(head, bytes.size() > head.size()));
  // The map must hold no "player2" key, keys must already be lowercase, and values must already be
  // trimmed.
  if (map.contains("player2")) __builtin_trap();
  for (const auto& [key, value] : map) {
    if (lower_text(key) != key) __builtin_trap();
    if (trim_text(value) != value) __builtin_trap();
  }
  Song song;
  // Run only to exercise applying the map; the result is not checked.
  apply_metadata(map, song);
  return 0;
}
