#pragma once
// How songs enter the library cache outside a scan. Each merge saves
// library.json and answers its write error, if any.
#include <vector>

#include "core/result.hpp"
#include "library/app_state.hpp"

namespace brevanta {

// For each new song in order: drop cached songs with its id, append it.
Status merge_songs_by_id(AppState& state, std::vector<Song> songs);

// The same, matching on path.
Status merge_song_by_path(AppState& state, Song song);

}  // namespace brevanta
