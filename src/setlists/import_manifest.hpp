#pragma once
// The manifest of a .setlistx bundle, setlist.json, as an import reads it.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace brevanta {

struct ImportEntry {
  std::string name, artist, album, charter;  // required
  std::string hash;                          // the rest count as "" when absent
  std::string downloadUrl;
  std::string source;
  std::string fileName;
  std::string bundle;
};

struct ImportManifest {
  std::string name;
  std::vector<ImportEntry> songs;
};

// `version`, `name` and `songs` are required (the value of `version` is not
// examined); other members are ignored. The error reads like
// "missing field `songs`" or "songs[2].artist is not a string".
Result<ImportManifest> parse_import_manifest(std::string_view text);

}  // namespace brevanta
