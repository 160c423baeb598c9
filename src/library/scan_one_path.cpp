/*
 * Chooses the reader for one path by what stat reports; stat follows links, so a link to a folder
 * or a .sng file is read through the link.
 */
#include "library/scan_one_path.hpp"

#include <sys/stat.h>

#include "chart/song_folder.hpp"
#include "core/ascii_case.hpp"
#include "sng/sng_song.hpp"
#include "song/metadata.hpp"

namespace brevanta {

std::optional<Song> scan_one_path(const std::filesystem::path& path, const std::string& source) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return read_song_folder(path, source);
  if (S_ISREG(st.st_mode) && equals_ignoring_ascii_case(path.extension().native(), ".sng"))
    return read_sng_song(path, source);
  return std::nullopt;
}

}  // namespace brevanta
