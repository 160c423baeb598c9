#pragma once
// Downloading a RhythmVerse file through its link (the site itself or a file
// host), installing it into a library folder, and recording what it held.
#include <string>
#include <string_view>
#include <vector>

#include "core/events.hpp"
#include "core/result.hpp"
#include "library/app_state.hpp"
#include "online/download.hpp"
#include "online/hosts.hpp"
#include "online/http_client.hpp"
#include "song/song.hpp"

namespace brevanta {

inline constexpr std::string_view kNotDirectlyDownloadable =
    "Could not download this file directly (it may need sign-in or be a folder). Open it in your browser instead.";

struct RhythmVerseDownload {
  std::string file_id;       // key of the "rv-progress" events
  std::string download_url;  // recorded as given
  std::string file_name;     // the downloaded name, recorded as given
  std::string dest_dir;      // created when missing; also the songs' source
  uint64_t size_limit = kFileDownloadLimit;
};

// The file streams into an unnamed file in the destination (so it counts
// against that disk's free-space reserve and leaves nothing behind), then is
// installed from a read-only mapping of it (archives unpacked into a folder
// of their own). Errors beside the link opener's: those of temp_download. The songs found replace cached songs of the
// same id and get one registry record each. An empty list when nothing in the file was a song.
Result<std::vector<Song>> download_rhythmverse_file(AppState& state, const EmitEvent& emit, const Hosts& hosts,
                                                    const RhythmVerseDownload& request);

// The link opened (file hosts resolved) with a status in 200..299. Errors: the
// link opener's, or "Download failed (HTTP {})".
Result<HttpResponse> open_rhythmverse_file(HttpClient& client, const Hosts& hosts, std::string_view download_url);

}  // namespace brevanta
