/*
 * Fetches an inclusive byte slice first..last of a remote file. range_fetch sends a Range header
 * and uses the status to decide where the body starts in the file. It then reads chunks, dropping
 * bytes before first and stopping once last-first+1 bytes are held. number and content_range parse
 * the Content-Range header of a partial answer.
 */
#include "chorus/range_fetch.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace brevanta {
namespace {

constexpr long kPartialContent = 206;

// The whole text must be digits; empty text, a sign, spaces, trailing characters or overflow give
// nothing.
std::optional<uint64_t> number(std::string_view text) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

struct ContentRange {
  uint64_t first = 0;
  std::optional<uint64_t> size;
};

// "bytes 0-65535/123456" or "bytes 0-65535/*".
std::optional<ContentRange> content_range(std::string_view value) {
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const size_t dash = value.find('-');
  const size_t slash = value.find('/');
  // The dash must come before the slash; "bytes 0-65535/123456" gives first 0 and size 123456,
  // while "*" after the slash gives no size.
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = number(value.substr(0, dash));
  if (!first) return std::nullopt;
  return ContentRange{*first, number(value.substr(slash + 1))};
}

}  // namespace

std::optional<RangeBytes> range_fetch(HttpClient& client, const std::string& url, uint64_t first, uint64_t last) {
  // A reversed range is rejected before any request is sent.
  if (last < first) return std::nullopt;
  HttpRequest request = http_get(url);
  request.headers.emplace_back("Range", "bytes=" + std::to_string(first) + "-" + std::to_string(last));
  auto sent = client.send(request);
  if (!sent || !is_success(sent.value())) return std::nullopt;
  HttpResponse& response = sent.value();

  RangeBytes out;
  // Where the body starts within the file: a partial answer starts at its
  // range, anything else is the whole file.
  uint64_t position = 0;
  // A 206 without Content-Range is still taken to start at first, with the size unknown.
  if (response.status() == kPartialContent) {
    if (const auto header = response.header("Content-Range")) {
      const auto range = content_range(*header);
      // A partial answer starting at another offset is refused.
      if (!range || range->first != first) return std::nullopt;
      out.file_size = range->size;
    }
    position = first;
  } else if (response.announced_total() > 0) {
    out.file_size = response.announced_total();
  }

  const uint64_t wanted = last - first + 1;
  while (out.bytes.size() < wanted) {
    auto chunk = response.next_chunk();
    if (!chunk) return std::nullopt;
    if (!chunk.value()) {
      // When the body ends, position is how many file bytes were seen; e.g. a 1000-byte file asked
      // for 0-4095 gives size 1000.
      if (!out.file_size) out.file_size = position;  // the file ended before the range did
      break;
    }
    std::string_view piece = *chunk.value();
    // e.g. a whole-file answer with first = 100: a 64-byte chunk at position 0 skips 64, and the
    // next at position 64 skips 36.
    const uint64_t skip = position < first ? std::min<uint64_t>(first - position, piece.size()) : 0;
    position += piece.size();
    piece.remove_prefix(static_cast<size_t>(skip));
    out.bytes.append(piece.substr(0, static_cast<size_t>(std::min<uint64_t>(piece.size(), wanted - out.bytes.size()))));
  }
  return out;
}

}  // namespace brevanta
