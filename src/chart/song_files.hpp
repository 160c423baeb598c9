#pragma once
// The file names that give a file a role in a song, shared by song folders and
// .sng containers. Names are matched after lower-casing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevanta {

enum class SongFileRole { Other, SongIni, NotesChart, NotesMidi, AlbumArt, Stem };

struct SongFileKind {
  SongFileRole role = SongFileRole::Other;
  uint8_t stem = 0;  // index into the stem names, for SongFileRole::Stem
};

// `lower_name` is the lower-cased file name. A stem is "<stem>.<audio ext>",
// split at the last dot, so "guitar.old.ogg" is no stem.
SongFileKind classify_song_file(std::string_view lower_name);

// Distinct stems found; listed in ascending byte order.
class StemSet {
 public:
  void add(uint8_t stem) { bits_ |= uint32_t{1} << stem; }
  std::vector<std::string> sorted_names() const;

 private:
  uint32_t bits_ = 0;
};

}  // namespace brevanta
