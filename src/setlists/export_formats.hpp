#pragma once
// The two hash-list formats of a setlist: Clone Hero's binary .setlist file
// and the YARG playlist.
#include <span>
#include <string>
#include <string_view>

#include "song/song.hpp"

namespace brevanta {

// EA EC 33 01, the entry count (u32 LE), then per song 0x20, the MD5 in
// upper case and 64 00. Songs without a 32-character hash are left out, and so
// are package songs: Clone Hero cannot play them.
std::string clone_hero_setlist(std::span<const Song> songs);

// Pretty JSON: Author, Ephemeral, Id, Name and the upper-cased 40-character
// SHA-1s of the songs that have one, in order.
std::string yarg_playlist(std::string_view name, std::string_view id, std::span<const Song> songs);

// A fresh random version-4 UUID in lower-case hyphenated form.
std::string random_uuid();

}  // namespace brevanta
