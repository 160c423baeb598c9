#include "setlists/pack_download.hpp"

#include <filesystem>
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
  uint64_t limit;

  // The body with one event per chunk and a final one with the byte count.
  Result<std::string> body(HttpResponse& response) const {
    auto bytes = memory_download(
        response, [&](uint64_t received, uint64_t total) { progress.chunk(received, total); }, limit);
    if (bytes) progress.send(bytes.value().size(), bytes.value().size(), true);
    return bytes;
  }

  // A single-file pack. A status outside 200..299 is an error here too: the
  // body of an error answer is not the pack and must not land in the library.
  Result<std::string> single(Result<HttpResponse> response) const {
    if (!response) return fail(response.error());
    if (!is_success(response.value())) return fail(download_failed_status(response.value()));
    return body(response.value());
  }

  Result<std::string> direct(const std::string& url) const {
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

  // Every candidate id that Drive serves as a file (not a page) becomes one
  // file; the others are passed over.
  std::vector<PackFile> folder(const PackRequest& request) const {
    const auto candidates = drive_folder_candidates(folder_page(request.url), drive_folder_id(request.url));
    std::vector<PackFile> files;
    for (size_t k = 0; k < candidates.size() && k < kDriveFolderMaxFiles; ++k) {
      auto response = drive_file_fetch(client, hosts, candidates[k]);
      if (!response || !is_success(response.value())) continue;
      auto bytes = body(response.value());
      if (!bytes || bytes.value().empty() || looks_like_html(bytes.value())) continue;
      files.push_back({request.name + " (" + std::to_string(k + 1) + ")", std::move(bytes.value())});
    }
    return files;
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
  const Fetcher fetch{client.value(), hosts, progress, options.size_limit};

  std::vector<PackFile> files;
  auto add_single = [&](Result<std::string> bytes) -> Status {
    if (!bytes) return fail(bytes.error());
    files.push_back({request.name, std::move(bytes.value())});
    return {};
  };
  switch (kind) {
    case PackLinkKind::DriveFolder:
      files = fetch.folder(request);
      if (files.empty()) return to_browser(request.url, std::string(kDriveFolderNote));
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

  auto installed = install_pack_files(files, dest, request.dest_dir, progress, options.extract);
  if (!installed) return fail(installed.error());
  PackOutcome outcome{installed.value().songs.size(), std::nullopt, std::move(installed.value().note)};
  if (auto merged = merge_songs_by_id(state, std::move(installed.value().songs)); !merged) return fail(merged.error());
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
