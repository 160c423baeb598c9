#include "setlists/pack_download.hpp"

#include <filesystem>
#include <span>
#include <vector>

#include "core/json.hpp"
#include "library/library_cache.hpp"
#include "online/destination.hpp"
#include "online/file_kind.hpp"
#include "online/http_client.hpp"
#include "online/link_opener.hpp"
#include "online/progress.hpp"
#include "setlists/pack_install.hpp"
#include "setlists/pack_links.hpp"

namespace brevanta {
namespace {

// A folder page is a web page, not a pack: anything larger is not one.
constexpr uint64_t kFolderPageLimit = uint64_t{32} << 20;

PackOutcome to_browser(const std::string& url, std::optional<std::string> note = std::nullopt) {
  return PackOutcome{0, url, std::move(note)};
}

struct Fetcher {
  HttpClient& client;
  const Hosts& hosts;
  const ProgressReporter& progress;
  const std::filesystem::path& dest;
  uint64_t limit;
  uint64_t keep_free;

  // The body in an unnamed file of the destination, with one event per chunk
  // and a final one with the byte count.
  Result<DownloadedFile> body(HttpResponse& response) const {
    auto file = temp_download(
        response, dest, [&](uint64_t received, uint64_t total) { progress.chunk(received, total); },
        DiskLimits{.max_bytes = limit, .too_large = kPackTooLargeMessage, .keep_free_bytes = keep_free});
    if (file) progress.send(file.value().size, file.value().size, true);
    return file;
  }

  // A single-file pack. A status outside 200..299 is an error here too: the
  // body of an error answer is not the pack and must not land in the library.
  Result<DownloadedFile> single(Result<HttpResponse> response) const {
    if (!response) return fail(response.error());
    if (!is_success(response.value())) return fail(download_failed_status(response.value()));
    return body(response.value());
  }

  Result<DownloadedFile> direct(const std::string& url) const {
    auto response = client.send(with_browser_agent(http_get(url)));
    if (!response) return fail("Download failed: " + response.error());
    return single(std::move(response));
  }

  std::string folder_page(const std::string& url) const {
    auto response = client.send(with_browser_agent(http_get(url)));
    if (!response) return {};
    auto page = memory_download(response.value(), nullptr, kFolderPageLimit);
    return page ? std::move(page.value()) : std::string();
  }
};

// Each file is installed as soon as it has arrived, so only one is open at a
// time however many a folder holds.
struct Installer {
  const std::filesystem::path& dest;
  const std::string& source;
  const ProgressReporter& progress;
  const ExtractOptions& extract;
  PackInstall result;
  size_t files = 0;
  bool disk_full = false;

  // Empty files and HTML pages are passed over, for a folder (`skip_pages`)
  // without counting them.
  Status add(std::string label, const DownloadedFile& file, bool skip_pages) {
    auto mapped = file.map();
    if (!mapped) return fail(mapped.error());
    const PackFile one{std::move(label), mapped.value().view()};
    if (skip_pages && (one.bytes.empty() || looks_like_html(one.bytes))) return {};
    ++files;
    auto installed = install_pack_files(std::span(&one, 1), dest, source, progress, extract);
    if (!installed) return fail(installed.error());
    for (auto& song : installed.value().songs) result.songs.push_back(std::move(song));
    if (!result.note) result.note = std::move(installed.value().note);
    return {};
  }

  // Every candidate id that Drive serves as a file (not a page) becomes one
  // file; the others are passed over. A full disk ends the walk: the later
  // files would not fit either.
  Status folder(const Fetcher& fetch, const PackRequest& request) {
    const auto candidates = drive_folder_candidates(fetch.folder_page(request.url), drive_folder_id(request.url));
    for (size_t k = 0; k < candidates.size() && k < kDriveFolderMaxFiles; ++k) {
      auto response = drive_file_fetch(fetch.client, fetch.hosts, candidates[k]);
      if (!response || !is_success(response.value())) continue;
      auto file = fetch.body(response.value());
      if (!file && file.error() == kDownloadDiskFullMessage) {
        disk_full = true;
        break;
      }
      if (!file) continue;
      if (auto added = add(request.name + " (" + std::to_string(k + 1) + ")", file.value(), true); !added) return added;
    }
    return {};
  }
};

}  // namespace

Result<PackOutcome> download_setlist_pack(AppState& state, const EmitEvent& emit, const Hosts& hosts,
                                          const PackRequest& request, const PackOptions& options) {
  const PackLinkKind kind = classify_pack_link(request.url);
  if (kind == PackLinkKind::Mega) return to_browser(request.url);

  const std::filesystem::path dest = request.dest_dir;
  if (auto made = create_destination(dest); !made) return fail("Cannot write to folder: " + made.error());
  auto client = HttpClient::make(HttpProfile::Cookies);
  if (!client) return fail(client.error());
  const ProgressReporter progress(emit, ProgressKind::Catalog, request.name);
  const Fetcher fetch{client.value(), hosts, progress, dest, options.size_limit, options.keep_free_bytes};
  Installer install{dest, request.dest_dir, progress, options.extract, {}, 0, false};

  auto add_single = [&](Result<DownloadedFile> file) -> Status {
    if (!file) return fail(file.error());
    return install.add(request.name, file.value(), false);
  };
  switch (kind) {
    case PackLinkKind::DriveFolder:
      if (auto done = install.folder(fetch, request); !done) return fail(done.error());
      if (install.disk_full && install.files == 0) return fail(std::string(kDownloadDiskFullMessage));
      if (install.disk_full) install.result.note = std::string(kDownloadDiskFullMessage);
      if (install.files == 0) return to_browser(request.url, std::string(kDriveFolderNote));
      break;
    case PackLinkKind::DriveFile: {
      const auto id = drive_file_id(request.url);
      if (!id) return to_browser(request.url);
      if (auto added = add_single(fetch.single(drive_file_fetch(client.value(), hosts, *id))); !added)
        return fail(added.error());
      break;
    }
    case PackLinkKind::Mediafire:
      if (auto added = add_single(fetch.single(mediafire_fetch(client.value(), request.url))); !added)
        return fail(added.error());
      break;
    case PackLinkKind::Direct:
      if (auto added = add_single(fetch.direct(request.url)); !added) return fail(added.error());
      break;
    case PackLinkKind::Mega:
    case PackLinkKind::Other:
      return to_browser(request.url);
  }

  PackInstall& installed = install.result;
  PackOutcome outcome{installed.songs.size(), std::nullopt, std::move(installed.note)};
  if (auto merged = merge_songs_by_id(state, std::move(installed.songs)); !merged) return fail(merged.error());
  return outcome;
}

std::string pack_outcome_json(const PackOutcome& outcome) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "songsAdded"), w.Uint64(outcome.songsAdded);
    json::key(w, "openInBrowser"), json::optional_string(w, outcome.openInBrowser);
    json::key(w, "note"), json::optional_string(w, outcome.note);
    w.EndObject();
  });
}

}  // namespace brevanta
