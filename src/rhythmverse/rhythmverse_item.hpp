#pragma once
// One RhythmVerse song as the browse view receives it: a flat record mapped
// from the service's `data` (song) and `file` (upload) objects.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace brevanta {

struct RhythmVerseItem {
  std::string fileId;
  std::string title;
  std::string artist;
  std::string album;
  std::string genre;
  std::string year;
  std::string charter;
  uint64_t songLengthMs = 0;
  std::string gameformat;
  std::map<std::string, int64_t> difficulties;  // tiers of 0 and above, by name
  std::optional<std::string> albumArtUrl;
  std::string downloadUrl;
  std::string openUrl;    // what the browser should open: the file host's link or the site's page
  bool external = false;  // the file lives on another host
  std::string fileName;
  uint64_t sizeBytes = 0;

  bool operator==(const RhythmVerseItem&) const = default;
};

// Nothing for a record without a file id. `origin` is put in front of
// relative album art.
std::optional<RhythmVerseItem> map_rhythmverse_item(const json::Value& record, std::string_view origin);

struct RhythmVerseSearchResult {
  int64_t total = 0;
  std::vector<RhythmVerseItem> songs;
};

// {"total":N,"songs":[...]} with the fields of every item in their order.
std::string rhythmverse_search_json(const RhythmVerseSearchResult& result);

}  // namespace brevanta
