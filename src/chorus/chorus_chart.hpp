#pragma once
// Chorus Encore search results. The service's answer is read strictly: a field
// of the wrong JSON type or one given twice makes the whole answer unreadable,
// so a changed API shows up as an error rather than as silently wrong charts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace brevanta {

// The difficulty tiers, in the order they are written to the page.
inline constexpr std::array<std::string_view, 12> kChorusDifficultyFields = {
    "diff_guitar", "diff_guitar_coop", "diff_rhythm",          "diff_bass",       "diff_drums",   "diff_drums_real",
    "diff_keys",   "diff_guitarghl",   "diff_guitar_coop_ghl", "diff_rhythm_ghl", "diff_bassghl", "diff_vocals",
};

struct ChorusChart {
  std::string md5;
  uint64_t chartId = 0;
  std::optional<std::string> name;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> genre;
  std::optional<std::string> year;
  std::optional<std::string> charter;
  std::optional<uint64_t> song_length;  // milliseconds
  std::optional<std::string> albumArtMd5;
  bool hasVideoBackground = false;
  std::optional<bool> pro_drums;
  std::optional<bool> five_lane_drums;
  std::array<std::optional<int32_t>, kChorusDifficultyFields.size()> difficulties;  // negative tiers kept

  bool operator==(const ChorusChart&) const = default;
};

struct ChorusSearchResponse {
  std::vector<ChorusChart> data;
  uint64_t found = 0;  // total matches, for paging
};

// The answer as an object {data, found} or as the array [data, found]; both
// members may be absent. The error describes what did not fit.
Result<ChorusSearchResponse> parse_chorus_search(std::string_view body);

// {"found":N,"data":[...]} with all 25 fields of every chart, absent ones as null.
std::string chorus_search_json(const ChorusSearchResponse& response);

}  // namespace brevanta
