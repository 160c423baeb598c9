#pragma once
// Reading a slice of a remote file with an HTTP range request, so previews and
// source lookups never download whole charts.
#include <cstdint>
#include <optional>
#include <string>

#include "online/http_client.hpp"

namespace brevanta {

struct RangeBytes {
  std::string bytes;                  // bytes first..last, fewer when the file ends sooner
  std::optional<uint64_t> file_size;  // when the answer tells it
};

// GET with "Range: bytes={first}-{last}" (both inclusive). Nothing when the
// request fails, the status is outside 200..299, a partial answer starts
// elsewhere, or the body breaks off. A server that ignores the range and sends
// the whole file is accepted: the slice is cut from it, and reading stops at
// `last`.
std::optional<RangeBytes> range_fetch(HttpClient& client, const std::string& url, uint64_t first, uint64_t last);

}  // namespace brevanta
