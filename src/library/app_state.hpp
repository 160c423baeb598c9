#pragma once
// The state every command shares for the life of the process. Each member has
// its own lock; nobody holds two member locks at once.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "library/guarded.hpp"
#include "library/settings.hpp"
#include "library/state_merge.hpp"
#include "song/download_record.hpp"
#include "song/setlist.hpp"
#include "song/song.hpp"

namespace brevanta {

struct AppState {
  std::filesystem::path config_dir;
  Guarded<Settings> settings;
  Guarded<std::vector<Song>> library;
  Guarded<std::vector<Setlist>> setlists;
  // The setlists as the pages last got or sent them: the pages save the whole
  // list, and what they never saw (added by an import or another process) must
  // not read as deleted.
  Guarded<RecordPrints> setlists_pages_know;
  Guarded<std::vector<DownloadRecord>> downloads;
  // Texts the window shows the user once (a state file it could not read).
  Guarded<std::vector<std::string>> notices;

  // One writer per state file: held from the copy to the rename, so the file
  // always ends with the copy taken last.
  struct WriteLocks {
    std::mutex settings, library, setlists, downloads, catalog;
  } write_locks;

  // What this process last read from or wrote to each state file, under the
  // file's writer lock. Another process may write the file meanwhile; a save
  // that finds a different file merges its changes in (state_merge.hpp).
  template <class Base>
  struct DiskView {
    std::optional<FileStamp> stamp;  // nothing: the file was absent or unusable
    Base base{};
  };
  struct DiskViews {
    DiskView<Settings> settings;
    DiskView<RecordPrints> library, setlists, downloads;
  } on_disk;
};

}  // namespace brevanta
