#pragma once
// The state every command shares for the life of the process. Each member has
// its own lock; nobody holds two member locks at once.
#include <filesystem>
#include <mutex>
#include <vector>

#include "library/guarded.hpp"
#include "library/settings.hpp"
#include "online/download_record.hpp"
#include "setlists/setlist.hpp"
#include "song/song.hpp"

namespace brevanta {

struct AppState {
  std::filesystem::path config_dir;
  Guarded<Settings> settings;
  Guarded<std::vector<Song>> library;
  Guarded<std::vector<Setlist>> setlists;
  Guarded<std::vector<DownloadRecord>> downloads;

  // One writer per state file: held from the copy to the rename, so the file
  // always ends with the copy taken last.
  struct WriteLocks {
    std::mutex settings, library, setlists, downloads, catalog;
  } write_locks;
};

}  // namespace brevanta
