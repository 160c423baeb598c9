#pragma once
// One Song from a .sng container: its metadata, chart hash, stems and art.
#include <filesystem>
#include <string>

#include "song/song.hpp"

namespace brevanta {

// Always yields a Song. The hashes are those of the notes.chart member, else
// of notes.mid, else (no such member, or one beyond the end of the file) of the
// whole file; they stay empty when the file cannot be read.
Song read_sng_song(const std::filesystem::path& path, const std::string& source);

}  // namespace brevanta
