#pragma once
// The Chorus Encore search: one JSON POST to the search API.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chorus/chorus_chart.hpp"
#include "core/result.hpp"
#include "online/hosts.hpp"

namespace brevanta {

struct ChorusSearch {
  std::string query;
  uint32_t page = 1;
  std::optional<std::string> instrument;
};

// The request body: the trimmed query ("*" when blank), 25 per page, page 0
// asked as 1, an empty instrument as null, and the fixed members the service
// expects from a game client.
std::string chorus_search_body(const ChorusSearch& search);

// Errors: "Could not reach Chorus Encore: {}", "Chorus Encore search failed
// (HTTP {})", "Unexpected response from Chorus Encore: {}", or the client's
// own error when it cannot be built.
Result<ChorusSearchResponse> run_chorus_search(const Hosts& hosts, const ChorusSearch& search);

}  // namespace brevanta
