/*
 * Puts songs into the shared library, replacing cached entries by id or by path, then saves
 * library.json once the library lock is released.
 */
#include "library/library_cache.hpp"

#include <algorithm>

#include "library/state_files.hpp"

namespace brevanta {
namespace {

template <class Key>
void replace_or_append(std::vector<Song>& library, Song song, Key&& key) {
  // Every match is removed, so the new song ends up last; among given songs sharing an id, the
  // last one wins.
  std::erase_if(library, [&](const Song& cached) { return key(cached) == key(song); });
  library.push_back(std::move(song));
}

}  // namespace

Status merge_songs_by_id(AppState& state, std::vector<Song> songs) {
  // An empty list leaves both the library and its file untouched.
  if (songs.empty()) return {};
  state.library.with([&](std::vector<Song>& library) {
    for (auto& s : songs)
      replace_or_append(library, std::move(s), [](const Song& x) -> const std::string& { return x.id; });
  });
  return save_library(state);
}

Status merge_song_by_path(AppState& state, Song song) {
  state.library.with([&](std::vector<Song>& library) {
    replace_or_append(library, std::move(song), [](const Song& x) -> const std::string& { return x.path; });
  });
  return save_library(state);
}

}  // namespace brevanta
