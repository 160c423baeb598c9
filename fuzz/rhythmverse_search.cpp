// A RhythmVerse search answer as the site sends it: the loose reading of its
// records and their mapping to the browse view's items. What is passed on to
// the page must be valid JSON in valid UTF-8, and every item keeps the
// invariants the page relies on.
#include "rhythmverse/rhythmverse_search.hpp"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json.hpp"

using namespace brevanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto result = parse_rhythmverse_search(body, "https://rhythmverse.example");
  if (!result) {
    if (result.error().empty()) __builtin_trap();
    return 0;
  }
  for (const RhythmVerseItem& item : result.value().songs) {
    if (item.fileId.empty()) __builtin_trap();
    if (item.external != (!item.downloadUrl.empty() && !item.downloadUrl.starts_with('/'))) __builtin_trap();
    if (item.external && item.openUrl != item.downloadUrl) __builtin_trap();
    if (item.albumArtUrl && item.albumArtUrl->empty()) __builtin_trap();
    for (const auto& [name, tier] : item.difficulties)
      if (tier < 0) __builtin_trap();
  }
  const auto page = json::parse(rhythmverse_search_json(result.value()));
  if (!page || !page->IsObject() || (*page)["songs"].Size() != result.value().songs.size()) __builtin_trap();
  return 0;
}
