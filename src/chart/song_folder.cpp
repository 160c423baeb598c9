/*
 * Builds a Song from a folder on disk. One directory listing sums file sizes, keeps the newest
 * modification time and records which files play which roles; song.ini metadata is then applied,
 * the chart is hashed with its [Song] section as a fallback for name and artist, and album art and
 * stems are recorded. Files are opened relative to the open folder and symbolic links are not
 * followed. A folder that cannot be opened gives a Song holding only its defaults and a name taken
 * from the path.
 */
#include "chart/song_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "chart/chart_section.hpp"
#include "chart/input_file.hpp"
#include "chart/song_files.hpp"
#include "core/digest.hpp"
#include "core/files.hpp"
#include "core/text_decode.hpp"
#include "song/metadata.hpp"

namespace brevanta {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// What the listing found; when several files share a role, the last one listed wins.
struct FolderFiles {
  // Names are stored as listed, in their own case, so they can be opened later; the lower-cased
  // form is used only to classify.
  std::string song_ini;
  std::string notes_chart;
  std::string notes_midi;
  bool album_art = false;
  StemSet stems;
};

// Only regular files that are not symbolic links count toward size, time or roles, and readdir's
// order decides which duplicate wins.
FolderFiles list_folder(DIR* dir, Song& song) {
  FolderFiles files;
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    song.sizeBytes += static_cast<uint64_t>(st.st_size);
    // Times at or before 1970 do not take part in the newest time.
    if (st.st_mtim.tv_sec > 0) song.modified = std::max(song.modified, static_cast<uint64_t>(st.st_mtim.tv_sec));
    const SongFileKind kind = classify_song_file(lower_text(name));
    switch (kind.role) {
      case SongFileRole::SongIni:
        files.song_ini = name;
        break;
      case SongFileRole::NotesChart:
        files.notes_chart = name;
        break;
      case SongFileRole::NotesMidi:
        files.notes_midi = name;
        break;
      case SongFileRole::AlbumArt:
        files.album_art = true;
        break;
      case SongFileRole::Stem:
        files.stems.add(kind.stem);
        break;
      case SongFileRole::Other:
        break;
    }
  }
  return files;
}

void apply_song_ini(int dir_fd, const std::string& name, Song& song) {
  const auto file = InputFile::open_in(dir_fd, name.c_str());
  if (!file) return;
  // Only the first kSongIniMaxBytes are read; a file that fails to open or read leaves the song
  // unchanged.
  if (auto bytes = file->read_head(kSongIniMaxBytes)) apply_metadata(parse_metadata_map(decode_text(*bytes)), song);
}

// Hashes the chart in one pass; for notes.chart the same pass keeps the head
// for the [Song] section when song.ini left the name or artist unset.
void read_chart(int dir_fd, const std::string& name, bool search_section, Song& song) {
  const auto file = InputFile::open_in(dir_fd, name.c_str());
  if (!file) return;
  // The head size is 0 when the section is not needed, so nothing is copied; a 200 KB chart keeps
  // 65536 bytes and counts as going on, while a 10 KB chart keeps all of itself.
  const size_t head_size = search_section ? static_cast<size_t>(std::min<uint64_t>(file->size(), kChartHeadBytes)) : 0;
  std::string head;
  head.reserve(head_size);
  ChartHasher hasher;
  const bool read = file->read_pieces(0, file->size(), [&](std::span<char> piece, uint64_t) {
    const std::string_view bytes(piece.data(), piece.size());
    // Copies only until the head is full, which may take bytes from more than one piece.
    if (head.size() < head_size) head.append(bytes.substr(0, head_size - head.size()));
    hasher.update(bytes);
  });
  // A read that stopped before filling the head skips the section search.
  if (search_section && head.size() == head_size) {
    apply_metadata(parse_chart_song_section(decode_chart_head(head, file->size() > head_size)), song);
  }
  // The hash is written only when the whole file was read; otherwise the song keeps its earlier
  // hash values.
  if (read) hasher.finish(song.hash, song.hashSha1);
}

// The last component of the path; "a/b/" and "a/b/." name "b".
std::string folder_name(const std::filesystem::path& folder) {
  // Walks the components from the end, skipping empty and "." parts; a path that reaches the root
  // gives an empty name.
  for (auto it = folder.end(); it != folder.begin();) {
    --it;
    const std::string& part = it->native();
    if (part.empty() || part == ".") continue;
    if (part == "/") break;
    return path_text(*it);
  }
  return {};
}

}  // namespace

Song read_song_folder(const std::filesystem::path& folder, const std::string& source) {
  Song song = new_song(path_text(folder), source);
  // The Dir closes the folder at the end of this block, so the descriptor from dirfd is used only
  // inside it.
  if (Dir dir{::opendir(folder.c_str())}) {
    const FolderFiles files = list_folder(dir.get(), song);
    const int fd = ::dirfd(dir.get());
    if (!files.song_ini.empty()) apply_song_ini(fd, files.song_ini, song);
    // notes.chart takes precedence over notes.mid when both exist, and its section is searched
    // only when song.ini left the name or artist empty.
    if (!files.notes_chart.empty()) {
      song.format = ChartFormat::Chart;
      read_chart(fd, files.notes_chart, song.name.empty() || song.artist.empty(), song);
    } else if (!files.notes_midi.empty()) {
      song.format = ChartFormat::Midi;
      read_chart(fd, files.notes_midi, false, song);
    }
    song.hasAlbumArt = files.album_art;
    song.stems = files.stems.sorted_names();
  }
  // The folder-name fallback also covers a folder that could not be opened.
  if (song.name.empty()) song.name = folder_name(folder);
  return song;
}

}  // namespace brevanta
