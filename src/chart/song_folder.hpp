#pragma once
// A Clone Hero / YARG song folder: song.ini, notes.chart or notes.mid, audio
// stems and album art, read into one Song. Notes are not parsed; the chart is
// only found, hashed and searched for its [Song] section.
#include <filesystem>
#include <string>

#include "song/song.hpp"

namespace brevanta {

// Larger song.ini files are read only up to this size; real ones are a few KiB.
inline constexpr uint64_t kSongIniMaxBytes = uint64_t{16} << 20;

// Always yields a Song, even for a folder that cannot be listed or has no
// chart; deciding which folders are songs is the scanner's job. Only regular
// files directly in the folder count (symbolic links and sub-folders do not).
Song read_song_folder(const std::filesystem::path& folder, const std::string& source);

}  // namespace brevanta
