#pragma once
// Importing a .setlistx bundle: every song it carries is installed into a
// library folder (or downloaded again from where it once came from), added to
// the library, and gathered into a new setlist.
#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "library/app_state.hpp"
#include "online/hosts.hpp"
#include "song/setlist.hpp"

namespace brevanta {

struct ImportRequest {
  std::string src;       // the bundle
  std::string dest_dir;  // created when missing; also the songs' source
};

struct ImportOutcome {
  Setlist setlist;       // without rules
  uint64_t missing = 0;  // entries that yielded no library song
};

// Fails before anything is written when the bundle cannot be read ("Cannot
// read file: …"), is no bundle ("Not a valid .setlistx file"), has a bad
// manifest ("Bad setlist.json: …") or the folder cannot be made ("Cannot
// write to folder: …"). After that an entry that fails only counts as
// missing; a failed save of the library, the registry or the setlists fails
// the import, and what was installed stays on disk.
Result<ImportOutcome> import_setlist(AppState& state, const Hosts& hosts, const ImportRequest& request);

// {"setlist": {...}, "missing": n}
std::string import_outcome_json(const ImportOutcome& outcome);

}  // namespace brevanta
