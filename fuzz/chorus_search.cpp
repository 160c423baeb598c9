// A Chorus Encore search answer as the service sends it. An answer that reads
// must be passed to the page as JSON that reads back to the same charts, and
// the preview start time read from a chart's metadata never fails.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chorus/chorus_chart.hpp"
#include "chorus/chorus_preview.hpp"

using namespace brevanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)preview_start_ms(body);
  const auto response = parse_chorus_search(body);
  if (!response) {
    if (response.error().empty()) __builtin_trap();
    return 0;
  }
  const std::string page = chorus_search_json(response.value());
  const auto again = parse_chorus_search(page);
  if (!again || chorus_search_json(again.value()) != page) __builtin_trap();
  return 0;
}
