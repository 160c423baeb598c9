#pragma once
// Downloading one chart from the file store straight into a library folder,
// then into the library cache and the download registry.
#include <string>

#include "core/events.hpp"
#include "core/result.hpp"
#include "library/app_state.hpp"
#include "online/hosts.hpp"
#include "song/song.hpp"

namespace brevanta {

struct ChorusDownload {
  std::string md5;       // also the key of the "chorus-progress" events, as given
  std::string filename;  // the whole name is cleaned and gets ".sng"
  std::string dest_dir;  // created when missing; also the song's source
  bool no_video = false;
};

// Streams the .sng through a ".sng.part" file into the free name in the
// folder, reads it, merges it into the library by path and records it in the
// registry in place of older records of the same path or MD5. Files already
// written stay on disk when a later step fails.
Result<Song> download_chorus_chart(AppState& state, const EmitEvent& emit, const Hosts& hosts,
                                   const ChorusDownload& request);

}  // namespace brevanta
