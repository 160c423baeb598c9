// Loading, saving and answering a library.json of N songs:
//   bench_library_json DIR [N]
// Prints one line per step in milliseconds; scripts/bench-library.sh compares
// them with Python's json on the same file.
#include <chrono>
#include <cstdio>
#include <string>

#include "library/state_files.hpp"

using namespace brevanta;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds since t as a double, so a step shorter than one millisecond still prints with a
// tenth of precision.
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path dir = argv[1];
  // Without a count, 50,000 songs are generated; atoi turns a count that is not a number into 0.
  const int n = argc > 2 ? std::atoi(argv[2]) : 50000;
  std::vector<Song> songs;
  // Song i lies under "Artist i % 900", so songs 0 and 900 share an artist folder, while path,
  // name and length (215000 + i) differ for every song.
  for (int i = 0; i < n; ++i) {
    Song s =
        new_song("/music/Library/Artist " + std::to_string(i % 900) + "/Song " + std::to_string(i), "/music/Library");
    s.hash = "0123456789abcdef0123456789abcdef";
    s.hashSha1 = "0123456789abcdef0123456789abcdef01234567";
    s.name = "Song title number " + std::to_string(i);
    s.artist = "Artist " + std::to_string(i % 900);
    s.album = "Album";
    s.genre = "Rock";
    s.year = "1999";
    s.charter = "<color=#ffaa00>Charter</color>";
    s.songLengthMs = 215000 + i;
    s.difficulties = {{"bass", 2}, {"drums", -1}, {"guitar", 4}, {"vocals", 1}};
    s.format = ChartFormat::Chart;
    s.hasAlbumArt = true;
    s.stems = {"drums", "guitar", "song"};
    s.sizeBytes = 12345678;
    s.modified = 1700000000;
    songs.push_back(std::move(s));
  }
  // The state starts empty in DIR, and replace fills its library with the generated songs before
  // anything is timed.
  auto state = make_app_state(dir, LoadedState{});
  state->library.replace(songs);

  auto t = Clock::now();
  if (!save_library(*state).ok()) return 1;
  std::printf("save %.1f\n", ms_since(t));

  t = Clock::now();
  // Loading reads back what save_library wrote into DIR; a song count other than N exits with 1.
  auto loaded = load_state(dir);
  std::printf("load %.1f\n", ms_since(t));
  if (loaded.library.size() != songs.size()) return 1;

  t = Clock::now();
  // songs_compact runs on the library's own vector through with, and its answer must be non-empty
  // for exit status 0.
  const std::string answer = state->library.with([](std::vector<Song>& l) { return songs_compact(l); });
  std::printf("answer %.1f\n", ms_since(t));
  return answer.empty() ? 1 : 0;
}
