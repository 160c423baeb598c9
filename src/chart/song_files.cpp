/*
 * Classifies a lower-cased file name by its role in a song, and turns a set of stem indices back
 * into names. classify_song_file reports a stem as its position in the stem table, and StemSet
 * uses that position as a bit in its mask, so the table's order decides the order of the listed
 * names.
 */
#include "chart/song_files.hpp"

#include <algorithm>
#include <array>

namespace brevanta {
namespace {

// Kept in ascending byte order so that a set of indices lists sorted names.
constexpr std::array<std::string_view, 15> kStems = {
    "bass", "crowd",   "drums",  "drums_1", "drums_2", "drums_3",  "drums_4",  "guitar",
    "keys", "preview", "rhythm", "song",    "vocals",  "vocals_1", "vocals_2",
};
// A reordered table fails to compile; its 15 entries fit the 32-bit mask.
static_assert(std::is_sorted(kStems.begin(), kStems.end()));

constexpr std::array<std::string_view, 6> kAudioExtensions = {"ogg", "opus", "mp3", "wav", "flac", "m4a"};
constexpr std::array<std::string_view, 4> kAlbumArt = {"album.png", "album.jpg", "album.jpeg", "album.webp"};

template <size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Fixed names are checked first; then, for example, "drums_2.opus" splits at the dot, "opus" is an
// audio extension, and "drums_2" is stem index 4.
SongFileKind classify_song_file(std::string_view lower_name) {
  if (lower_name == "song.ini") return {SongFileRole::SongIni};
  if (lower_name == "notes.chart") return {SongFileRole::NotesChart};
  if (lower_name == "notes.mid" || lower_name == "notes.midi") return {SongFileRole::NotesMidi};
  if (one_of(kAlbumArt, lower_name)) return {SongFileRole::AlbumArt};
  const size_t dot = lower_name.rfind('.');
  // A name without a dot, or with an extension that is not audio, has no role.
  if (dot == std::string_view::npos || !one_of(kAudioExtensions, lower_name.substr(dot + 1))) return {};
  const auto stem = std::find(kStems.begin(), kStems.end(), lower_name.substr(0, dot));
  if (stem == kStems.end()) return {};
  return {SongFileRole::Stem, static_cast<uint8_t>(stem - kStems.begin())};
}

std::vector<std::string> StemSet::sorted_names() const {
  std::vector<std::string> names;
  // Bit i stands for kStems[i], so walking the indices upward gives the names in sorted order.
  for (size_t i = 0; i < kStems.size(); ++i)
    if (bits_ & (uint32_t{1} << i)) names.emplace_back(kStems[i]);
  return names;
}

}  // namespace brevanta
