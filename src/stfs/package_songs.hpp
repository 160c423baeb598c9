#pragma once
// Rock Band songs of an STFS package: one Song per entry of its songs.dta.
// Never fails: a file that cannot be read, is no package or has no songs.dta
// gives no songs.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "song/song.hpp"

namespace brevanta {

std::vector<Song> read_package_songs(const std::filesystem::path& path, const std::string& source);

// The same over a package already in memory, for flows that hold its bytes:
// `path_text` names the package in ids, `modified` is in seconds since 1970.
std::vector<Song> read_package_songs_from_bytes(std::string_view path_text, std::string_view bytes, uint64_t modified,
                                                const std::string& source);

}  // namespace brevanta
