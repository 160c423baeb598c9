#pragma once
// The entry through which the scanner, downloads and imports turn one path
// into a song: folders and .sng files. Packages are read elsewhere.
#include <filesystem>
#include <optional>
#include <string>

#include "song/song.hpp"

namespace brevanta {

// A folder is read as a song folder, a regular file named *.sng (any ASCII
// case) as an SNG container; anything else, a missing path included, gives
// nothing.
std::optional<Song> scan_one_path(const std::filesystem::path& path, const std::string& source);

}  // namespace brevanta
