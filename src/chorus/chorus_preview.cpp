#include "chorus/chorus_preview.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "chorus/chorus_files.hpp"
#include "chorus/range_fetch.hpp"
#include "mogg/data_url.hpp"
#include "sng/sng_index.hpp"
#include "sng/sng_unmask.hpp"
#include "song/metadata.hpp"

namespace brevanta {
namespace {

constexpr std::string_view kSngMagic = "SNGPKG";

struct RemoteIndex {
  SngIndex index;
  bool complete = false;  // the whole index was in the fetched bytes
};

// The index as far as the first `bytes` of the file hold it.
std::optional<RemoteIndex> fetch_index(HttpClient& client, const std::string& url, uint64_t bytes) {
  const auto head = range_fetch(client, url, 0, bytes - 1);
  if (!head || !head->bytes.starts_with(kSngMagic)) return std::nullopt;
  // Without a known size the cut-off is treated as the middle of the file, so
  // a truncated index is reported as such rather than as complete.
  const uint64_t size = head->file_size.value_or(std::numeric_limits<uint64_t>::max());
  SngIndexRead read = read_sng_index_prefix(head->bytes, size);
  return RemoteIndex{std::move(read.index), read.bytes_needed == 0};
}

}  // namespace

uint64_t preview_start_ms(std::string_view value) {
  value = trim_text(value);
  if (value.starts_with('+')) value.remove_prefix(1);
  double ms = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (ec != std::errc() || end != value.data() + value.size() || std::isnan(ms) || ms <= 0) return 0;
  if (ms >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(ms);
}

std::optional<std::string> chorus_chart_source_icon(const Hosts& hosts, std::string_view md5) {
  auto client = HttpClient::make(HttpProfile::Plain);
  if (!client) return std::nullopt;
  const auto remote = fetch_index(client.value(), chorus_chart_url(hosts, md5, false), kChorusSourceBytes);
  if (!remote) return std::nullopt;
  // File entries are read only after the last metadata pair, so any entry (or
  // a complete index) shows that no later "icon" pair was cut off.
  if (!remote->complete && remote->index.entries.empty()) return std::nullopt;
  const auto icon = remote->index.metadata.find("icon");
  if (icon == remote->index.metadata.end()) return std::nullopt;
  const std::string_view key = trim_text(icon->second);
  if (key.empty()) return std::nullopt;
  return std::string(key);
}

Preview chorus_chart_preview(const Hosts& hosts, std::string_view md5) {
  auto client = HttpClient::make(HttpProfile::Plain);
  if (!client) return {};
  const std::string url = chorus_chart_url(hosts, md5, false);
  const auto remote = fetch_index(client.value(), url, kChorusPreviewIndexBytes);
  if (!remote) return {};
  const SngIndex& index = remote->index;

  Preview preview;
  if (const auto start = index.metadata.find("preview_start_time"); start != index.metadata.end())
    preview.offset_ms = preview_start_ms(start->second);

  std::vector<std::string> names;
  names.reserve(index.entries.size());
  for (const SngEntry& entry : index.entries) names.push_back(entry.name);
  // One cap for the whole answer, as for local previews: an index may name
  // the same large stem any number of times.
  uint64_t budget = kPreviewSizeCap;
  for (const size_t i : pick_preview_files(names)) {
    const SngEntry& entry = index.entries[i];
    const uint64_t length = std::min(entry.length, kChorusPreviewStemBytes);
    if (length == 0 || length > budget || entry.offset > std::numeric_limits<uint64_t>::max() - (length - 1)) continue;
    auto stem = range_fetch(client.value(), url, entry.offset, entry.offset + length - 1);
    if (!stem || stem->bytes.empty()) continue;
    budget -= stem->bytes.size();
    unmask_sng_in_place(stem->bytes, sng_mask_table(index.mask), 0);
    preview.urls.push_back(data_url(audio_mime_type(lower_extension(entry.name)), stem->bytes));
  }
  return preview;
}

}  // namespace brevanta
