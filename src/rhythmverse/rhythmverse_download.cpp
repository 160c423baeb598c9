/*
 * Downloads one RhythmVerse file and installs it into a library folder. The link is opened and its
 * status checked, then the body streams into a temporary file in the destination while progress
 * events are sent. The file is mapped and rejected if it looks like HTML, and install_download
 * turns it into songs. When songs were found, they are merged into the cache by id and recorded in
 * the download registry.
 */
#include "rhythmverse/rhythmverse_download.hpp"

#include <filesystem>
#include <vector>

#include "library/library_cache.hpp"
#include "library/state_files.hpp"
#include "online/destination.hpp"
#include "online/download.hpp"
#include "online/file_kind.hpp"
#include "online/install.hpp"
#include "online/link_opener.hpp"
#include "online/progress.hpp"

namespace brevanta {
namespace {

Status record_downloads(AppState& state, const std::vector<Song>& songs, const RhythmVerseDownload& request) {
  // Any earlier record with the same path is dropped first, so downloading again leaves one record
  // per path.
  state.downloads.with([&](std::vector<DownloadRecord>& records) {
    for (const Song& song : songs) {
      std::erase_if(records, [&](const DownloadRecord& r) { return r.path == song.path; });
      records.push_back({"", song.path, request.download_url, "rhythmverse", request.file_name});
    }
  });
  // The registry is saved once, after every song of the batch has been recorded.
  return save_downloads(state);
}

}  // namespace

Result<HttpResponse> open_rhythmverse_file(HttpClient& client, const Hosts& hosts, std::string_view download_url) {
  auto response = open_link(client, hosts, download_url);
  if (!response) return fail(response.error());
  // A status outside the success range becomes an error before any body is read.
  if (!is_success(response.value())) return fail(download_failed_status(response.value()));
  return response;
}

Result<std::vector<Song>> download_rhythmverse_file(AppState& state, const EmitEvent& emit, const Hosts& hosts,
                                                    const RhythmVerseDownload& request) {
  const std::filesystem::path folder = request.dest_dir;
  // The destination is created before any network call, so an unwritable folder fails without
  // downloading.
  if (auto made = create_destination(folder); !made) return fail("Cannot write to library folder: " + made.error());
  auto client = HttpClient::make(HttpProfile::Cookies);
  if (!client) return fail(client.error());
  auto response = open_rhythmverse_file(client.value(), hosts, request.download_url);
  if (!response) return fail(response.error());

  const ProgressReporter progress(emit, ProgressKind::RhythmVerse, request.file_id);
  const DiskLimits limits{.max_bytes = request.size_limit};
  auto file = temp_download(
      response.value(), folder, [&](uint64_t received, uint64_t total) { progress.chunk(received, total); }, limits);
  if (!file) return fail(file.error());
  auto mapped = file.value().map();
  if (!mapped) return fail(mapped.error());
  const std::string_view data = mapped.value().view();
  // Once the file is mapped, a final event at full size is sent with the third flag set.
  progress.send(data.size(), data.size(), true);

  // HTML here means the link led to a web page instead of the file.
  if (looks_like_html(data)) return fail(std::string(kNotDirectlyDownloadable));
  // A second final event, with the fourth flag also set, is sent only when the data has an archive
  // signature.
  if (has_archive_signature(data)) progress.send(data.size(), data.size(), true, true);

  auto songs = install_download(data, request.file_name, folder, request.dest_dir);
  if (!songs) return fail(songs.error());
  // An empty list is returned as success, and neither the cache nor the registry is touched.
  if (songs.value().empty()) return songs;

  if (auto merged = merge_songs_by_id(state, songs.value()); !merged) return fail(merged.error());
  if (auto recorded = record_downloads(state, songs.value(), request); !recorded) return fail(recorded.error());
  return songs;
}

}  // namespace brevanta
