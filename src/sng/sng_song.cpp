/*
 * Builds a Song for a .sng file: takes size and modification time from stat, then reads the index
 * for metadata, a chart hash, album art and stems. A file that cannot be opened or indexed still
 * yields a Song with those basics, and the name falls back to the file stem.
 */
#include "sng/sng_song.hpp"

#include <sys/stat.h>

#include "chart/song_files.hpp"
#include "core/digest.hpp"
#include "core/files.hpp"
#include "sng/sng_member.hpp"

namespace brevanta {
namespace {

// notes.chart is preferred over notes.mid; the whole file is hashed when neither member exists or
// the one found lies past the end of the file.
void hash_chart(const InputFile& file, const SngIndex& index, Song& song) {
  const SngEntry* chart = find_sng_entry(index, "notes.chart");
  if (!chart) chart = find_sng_entry(index, "notes.mid");
  ChartHasher hasher;
  bool read = false;
  if (chart && sng_entry_fits(*chart, file.size())) {
    // The member is hashed after unmasking, one piece at a time, so it is never held whole.
    read = read_sng_member_pieces(file, index, *chart, [&](std::string_view piece) { hasher.update(piece); });
  } else {
    read = file.read_pieces(0, file.size(), [&](std::span<char> piece, uint64_t) {
      hasher.update(std::string_view(piece.data(), piece.size()));
    });
  }
  // A failed read leaves the song's hashes as they were.
  if (read) hasher.finish(song.hash, song.hashSha1);
}

void classify_members(const SngIndex& index, Song& song) {
  StemSet stems;
  for (const SngEntry& entry : index.entries) {
    // Names are lower-cased only for classifying; artPath keeps the stored spelling.
    const SongFileKind kind = classify_song_file(lower_text(entry.name));
    if (kind.role == SongFileRole::AlbumArt) {
      // Each art entry overwrites the one before, so the last one in the index wins.
      song.hasAlbumArt = true;
      song.artPath = entry.name;
    } else if (kind.role == SongFileRole::Stem) {
      stems.add(kind.stem);
    }
  }
  song.stems = stems.sorted_names();
}

}  // namespace

Song read_sng_song(const std::filesystem::path& path, const std::string& source) {
  Song song = new_song(path_text(path), source);
  song.format = ChartFormat::Sng;
  song.packed = true;
  // When stat fails, size and time keep the values new_song gave them; a time at or before the
  // epoch is stored as 0.
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0) {
    song.sizeBytes = static_cast<uint64_t>(st.st_size);
    song.modified = st.st_mtim.tv_sec > 0 ? static_cast<uint64_t>(st.st_mtim.tv_sec) : 0;
  }
  if (const auto file = InputFile::open(path)) {
    if (const auto index = read_sng_index(*file)) {
      apply_metadata(index->metadata, song);
      hash_chart(*file, *index, song);
      classify_members(*index, song);
    }
  }
  // Applied after the metadata, so only a song with no name there falls back; "/x/My Song.sng"
  // becomes "My Song".
  if (song.name.empty()) song.name = path_text(path.stem());
  return song;
}

}  // namespace brevanta
