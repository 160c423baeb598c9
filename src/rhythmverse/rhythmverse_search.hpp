#pragma once
// The RhythmVerse search: a form POST to the live search when there is text,
// to the plain listing when there is none.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "online/hosts.hpp"
#include "online/http_client.hpp"
#include "rhythmverse/rhythmverse_item.hpp"

namespace brevanta {

struct RhythmVerseSearch {
  std::string query;
  uint32_t page = 1;
  std::optional<std::string> instrument;
  std::optional<std::string> year;
  std::optional<std::string> genre;
};

// The form fields in the order the site expects; blank filters are left out.
HttpFields rhythmverse_search_fields(const RhythmVerseSearch& search);

// "/api/yarg/songfiles/search/live" with text, else "/api/yarg/songfiles/list".
std::string_view rhythmverse_search_path(const HttpFields& fields);

// The answer's `data` object read loosely. Errors: "Unexpected RhythmVerse
// response: {}" for text that is no JSON, "Malformed RhythmVerse response"
// without `data`.
Result<RhythmVerseSearchResult> parse_rhythmverse_search(std::string_view body, std::string_view origin);

// Errors: "Could not reach RhythmVerse: {}", "RhythmVerse search failed
// (HTTP {})", those of the parse, or the client's own error.
Result<RhythmVerseSearchResult> run_rhythmverse_search(const Hosts& hosts, const RhythmVerseSearch& search);

}  // namespace brevanta
