/*
 * Imports a .setlistx bundle. It opens the bundle, reads and parses setlist.json, and for each
 * manifest entry installs songs into the destination folder. The data comes from a bundle member
 * or from the entry's link downloaded once more. It then stores the songs, the download records
 * and a new setlist in the app state. EntryData holds the bundle, an HTTP client made on first
 * use, and a per-member cache shared across entries. An entry that yields no song is counted as
 * missing; a failure to save state fails the import, after songs are already installed.
 */
#include "setlists/import_setlist.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "core/digest.hpp"
#include "core/json.hpp"
#include "library/library_cache.hpp"
#include "library/state_files.hpp"
#include "online/destination.hpp"
#include "online/download.hpp"
#include "online/file_kind.hpp"
#include "online/http_client.hpp"
#include "online/install.hpp"
#include "rhythmverse/rhythmverse_download.hpp"
#include "setlists/import_bundle.hpp"
#include "setlists/import_manifest.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = uint64_t{1} << 20;
// setlist.json is read whole into memory, so it gets a fixed cap of 64 MiB.
constexpr uint64_t kManifestLimit = 64 * kMiB;

// A member holds a song that was stored or deflated once more; it cannot be
// much larger than the bundle, so a member that keeps growing is a bomb.
uint64_t member_limit(uint64_t bundle_size) {
  // A 50 MiB bundle gives max(256 MiB, 100 MiB) = 256 MiB, and a 1 GiB bundle gives 2 GiB; either
  // result is then bounded by kPackDownloadLimit.
  return std::min(kPackDownloadLimit, std::max(256 * kMiB, 2 * bundle_size));
}

// Where an entry's data comes from: the bundle, or its link once more.
class EntryData {
 public:
  EntryData(const BundleFile& bundle, const Hosts& hosts, fs::path dest, std::string source)
      : bundle_(bundle), hosts_(hosts), dest_(std::move(dest)), source_(std::move(source)) {}

  // The songs the entry's data installed; none when anything failed.
  std::vector<Song> songs(const ImportEntry& entry) {
    // An entry naming a bundle member never falls back to its link, even when that member is
    // missing or broken.
    if (!entry.bundle.empty()) {
      // One member is installed once, however many entries name it.
      auto known = by_member_.find(entry.bundle);
      if (known == by_member_.end()) {
        auto data = bundle_.member(entry.bundle, member_limit(bundle_.size()));
        // Failures are cached as empty vectors too, so a bad member is not read again for each
        // entry naming it.
        known = by_member_.emplace(entry.bundle, data ? install(*data, entry) : std::vector<Song>{}).first;
      }
      return known->second;
    }
    if (!entry.downloadUrl.empty()) {
      // Mapped from an unnamed file in the library folder: no heap copy of a large song.
      auto file = download(entry);
      if (!file) return {};
      auto mapped = file->map();
      // A sign-in or error page is not the song; it must not land in the library.
      if (!mapped || looks_like_html(mapped.value().view())) return {};
      return install(mapped.value().view(), entry);
    }
    return {};
  }

 private:
  std::vector<Song> install(std::string_view data, const ImportEntry& entry) const {
    auto songs = install_download(data, entry.fileName, dest_, source_);
    return songs ? std::move(songs.value()) : std::vector<Song>{};
  }

  // The client is made on the first download and reused; if making it fails, only this entry fails
  // and the next download tries again.
  std::optional<DownloadedFile> download(const ImportEntry& entry) {
    if (!client_) {
      auto made = HttpClient::make(HttpProfile::Cookies);
      if (!made) return std::nullopt;
      client_.emplace(std::move(made.value()));
    }
    // Entries from rhythmverse go through open_rhythmverse_file; any other source gets a plain GET
    // with a browser agent.
    auto response = entry.source == "rhythmverse" ? open_rhythmverse_file(*client_, hosts_, entry.downloadUrl)
                                                  : client_->send(with_browser_agent(http_get(entry.downloadUrl)));
    if (!response || !is_success(response.value())) return std::nullopt;
    // The body is written to a temporary file in the destination folder, capped at
    // kPackDownloadLimit, rather than held in memory.
    auto file = temp_download(response.value(), dest_, nullptr, DiskLimits{.max_bytes = kPackDownloadLimit});
    if (!file) return std::nullopt;
    return std::move(file.value());
  }

  const BundleFile& bundle_;
  const Hosts& hosts_;
  fs::path dest_;
  std::string source_;
  std::optional<HttpClient> client_;
  std::map<std::string, std::vector<Song>, std::less<>> by_member_;
};

// Prefers the installed song whose hash equals the entry's, falls back to the first one, and gives
// nullptr when nothing was installed.
const Song* choose_song(const std::vector<Song>& songs, const std::string& hash) {
  if (songs.empty()) return nullptr;
  auto same = std::find_if(songs.begin(), songs.end(), [&](const Song& s) { return s.hash == hash; });
  return same != songs.end() ? &*same : &songs.front();
}

std::string setlist_id(const std::string& name, int64_t nanoseconds) {
  return md5_hex(name + "-" + std::to_string(nanoseconds));
}

int64_t now_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Each new record replaces any existing record with the same path, and the downloads are saved
// only when there is something new.
Status record_downloads(AppState& state, std::vector<DownloadRecord> fresh) {
  if (fresh.empty()) return {};
  state.downloads.with([&](std::vector<DownloadRecord>& records) {
    for (auto& record : fresh) {
      std::erase_if(records, [&](const DownloadRecord& r) { return r.path == record.path; });
      records.push_back(std::move(record));
    }
  });
  return save_downloads(state);
}

// The id is unique in the store even when two imports read the same clock.
Setlist add_setlist(AppState& state, const std::string& name, std::vector<std::string> song_ids) {
  return state.setlists.with([&](std::vector<Setlist>& setlists) {
    Setlist made{"", name, std::move(song_ids), std::nullopt};
    // Starts at the current clock and counts up one nanosecond at a time until the id is unused,
    // so a second "Gig" imported at the same instant hashes ns + 1.
    for (int64_t ns = now_nanoseconds();; ++ns) {
      made.id = setlist_id(name, ns);
      if (std::none_of(setlists.begin(), setlists.end(), [&](const Setlist& s) { return s.id == made.id; })) break;
    }
    setlists.push_back(made);
    return made;
  });
}

}  // namespace

Result<ImportOutcome> import_setlist(AppState& state, const Hosts& hosts, const ImportRequest& request) {
  auto bundle = BundleFile::open(request.src);
  if (!bundle) return fail(bundle.error());
  auto manifest_text = bundle.value().member("setlist.json", kManifestLimit);
  if (!manifest_text) return fail("Not a valid .setlistx file");
  auto manifest = parse_import_manifest(*manifest_text);
  if (!manifest) return fail("Bad setlist.json: " + manifest.error());
  const fs::path dest = request.dest_dir;
  if (auto made = create_destination(dest); !made) return fail("Cannot write to folder: " + made.error());

  // The destination folder's text also serves as the source passed to install_download.
  EntryData data(bundle.value(), hosts, dest, request.dest_dir);
  ImportOutcome outcome;
  std::vector<std::string> song_ids;
  std::vector<Song> kept;
  std::vector<DownloadRecord> records;
  for (const ImportEntry& entry : manifest.value().songs) {
    const auto songs = data.songs(entry);
    const Song* chosen = choose_song(songs, entry.hash);
    if (!chosen) {
      ++outcome.missing;
      continue;
    }
    // song_ids keeps each chosen id once, in first-seen order, while kept still gets a copy for
    // every entry.
    if (std::find(song_ids.begin(), song_ids.end(), chosen->id) == song_ids.end()) song_ids.push_back(chosen->id);
    // Any entry with a link gets a download record for the chosen song's path, even when its data
    // came from the bundle.
    if (!entry.downloadUrl.empty()) {
      records.push_back({"", chosen->path, entry.downloadUrl, entry.source, entry.fileName});
    }
    kept.push_back(*chosen);
  }

  // Songs are merged before the records and the setlist, so a later failure leaves the merged
  // songs in place.
  if (auto merged = merge_songs_by_id(state, std::move(kept)); !merged) return fail(merged.error());
  if (auto recorded = record_downloads(state, std::move(records)); !recorded) return fail(recorded.error());
  // A setlist is added even when every entry was missing, with an empty song list.
  outcome.setlist = add_setlist(state, manifest.value().name, std::move(song_ids));
  if (auto saved = save_setlists(state); !saved) return fail(saved.error());
  return outcome;
}

std::string import_outcome_json(const ImportOutcome& outcome) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "setlist"), write_setlist(w, outcome.setlist);
    json::key(w, "missing"), w.Uint64(outcome.missing);
    w.EndObject();
  });
}

}  // namespace brevanta
