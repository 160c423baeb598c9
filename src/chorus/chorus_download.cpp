/*
 * Downloads one chart by MD5 from the file store into a library folder and registers it. The steps
 * run in a fixed order: create the folder, send the GET, stream the body to a file with progress
 * events, scan the saved file into a Song, merge it into the library cache, then record the
 * download and save the registry. Each failure returns at once and leaves the results of earlier
 * steps in place.
 */
#include "chorus/chorus_download.hpp"

#include <vector>

#include "chorus/chorus_files.hpp"
#include "library/library_cache.hpp"
#include "library/scan_one_path.hpp"
#include "library/state_files.hpp"
#include "online/destination.hpp"
#include "online/download.hpp"
#include "online/install_names.hpp"
#include "online/progress.hpp"

namespace brevanta {
namespace {

// Inside downloads.with, drops records with the same path, or the same MD5 when that is non-empty,
// then appends the new one; the registry is saved after with returns.
Status record_download(AppState& state, DownloadRecord record) {
  state.downloads.with([&](std::vector<DownloadRecord>& records) {
    // RhythmVerse records carry an empty MD5; an empty one here must not take them along.
    std::erase_if(records, [&](const DownloadRecord& r) {
      return r.path == record.path || (!record.md5.empty() && r.md5 == record.md5);
    });
    records.push_back(std::move(record));
  });
  return save_downloads(state);
}

}  // namespace

Result<Song> download_chorus_chart(AppState& state, const EmitEvent& emit, const Hosts& hosts,
                                   const ChorusDownload& request) {
  const std::string url = chorus_chart_url(hosts, request.md5, request.no_video);
  const std::filesystem::path folder = request.dest_dir;
  if (auto made = create_destination(folder); !made) return fail("Cannot write to library folder: " + made.error());

  auto client = HttpClient::make(HttpProfile::Plain);
  if (!client) return fail(client.error());
  auto response = client.value().send(http_get(url));
  if (!response) return fail("Download failed: " + response.error());
  // A reachable server that answers with a non-success status gets its message from
  // download_failed_status.
  if (!is_success(response.value())) return fail(download_failed_status(response.value()));

  const std::string file_name = download_file_name(request.filename) + ".sng";
  const ProgressReporter progress(emit, ProgressKind::Chorus, request.md5);
  auto saved = file_download(response.value(), folder / file_name, progress);
  if (!saved) return fail(saved.error());

  // dest_dir is passed as the scanned song's source.
  auto song = scan_one_path(saved.value(), request.dest_dir);
  if (!song) return fail("Downloaded file could not be scanned");

  if (auto merged = merge_song_by_path(state, *song); !merged) return fail(merged.error());
  if (auto recorded = record_download(state, {request.md5, song->path, url, "chorus", file_name}); !recorded)
    return fail(recorded.error());
  return std::move(*song);
}

}  // namespace brevanta
