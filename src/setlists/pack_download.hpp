#pragma once
// Downloading a setlist pack of the catalog into a library folder: Google
// Drive files and folders, MediaFire pages and direct links are fetched,
// unpacked and read; MEGA and every other link go to the browser.
#include <cstdint>
#include <optional>
#include <string>

#include "core/events.hpp"
#include "core/result.hpp"
#include "library/app_state.hpp"
#include "online/download.hpp"
#include "online/hosts.hpp"
#include "online/install.hpp"

namespace brevanta {

inline constexpr std::string_view kDriveFolderNote = "Could not read this Google Drive folder automatically.";

// A Drive folder page yields at most this many files.
inline constexpr size_t kDriveFolderMaxFiles = 120;

struct PackRequest {
  std::string name;      // key of the "catalog-progress" events, label of the files
  std::string url;       // handed back unchanged when a browser must open it
  std::string dest_dir;  // created when missing; also the songs' source
};

struct PackOutcome {
  uint64_t songsAdded = 0;
  std::optional<std::string> openInBrowser;
  std::optional<std::string> note;
};

struct PackOptions {
  uint64_t size_limit = kPackDownloadLimit;  // per downloaded file
  uint64_t keep_free_bytes = kDownloadKeepFree;
  ExtractOptions extract;  // caps and fallback programs for archives
};

// The songs found replace cached songs of the same id, once, at the end.
// Pack downloads are not entered in the download registry. A Drive folder
// stops at the first file that finds the disk nearly full: an error when no
// file got in, else the note.
Result<PackOutcome> download_setlist_pack(AppState& state, const EmitEvent& emit, const Hosts& hosts,
                                          const PackRequest& request, const PackOptions& options = {});

// {"songsAdded": n, "openInBrowser": text or null, "note": text or null}
std::string pack_outcome_json(const PackOutcome& outcome);

}  // namespace brevanta
