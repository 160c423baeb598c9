// Rock Band songs of a package given as bytes: every song must come out as a
// record whose JSON form is valid, with a 32-digit hash and an id of the
// package path and its key.
#include "stfs/package_songs.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json.hpp"

using namespace brevanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto songs = read_package_songs_from_bytes("/lib/fuzz_con", bytes, 7, "/lib");
  for (const Song& song : songs) {
    if (song.hash.size() != 32 || !song.id.starts_with("/lib/fuzz_con|") || song.sizeBytes != size) __builtin_trap();
    for (const auto& [name, tier] : song.difficulties)
      if (tier < 1 || tier > 6) __builtin_trap();
    if (!json::parse(song_compact(song))) __builtin_trap();
  }
  return 0;
}
