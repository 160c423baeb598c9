/*
 * Declares the Song record, its chart format enum and the templates that write songs as JSON
 * through any writer W offering StartObject, Uint64, Int, Bool and the json helpers. write_song
 * writes the fields in declaration order, write_songs wraps a list in an array, and read_song and
 * read_songs read that form back.
 */
#pragma once
// One library entry. The JSON form always carries all 22 keys in this order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace brevanta {

// The enumerator order is also the index into the format name table in song.cpp. A new format must
// go at the same position in both places.
enum class ChartFormat { Chart, Midi, Sng, Con, None };

std::string_view format_name(ChartFormat f);
std::optional<ChartFormat> parse_format(std::string_view name);

struct Song {
  std::string id;
  std::string path;
  std::string hash;
  std::string hashSha1;
  std::string name;
  std::string artist;
  std::string album;
  std::string genre;
  std::string year;
  std::string charter;
  uint64_t songLengthMs = 0;
  uint64_t previewStartMs = 0;
  std::map<std::string, int32_t> difficulties;  // byte order, as std::string compares
  ChartFormat format = ChartFormat::None;
  bool packed = false;
  bool hasAlbumArt = false;
  // This field is always written under its key, through optional_string, even when it is empty.
  std::optional<std::string> artPath;
  std::vector<std::string> stems;
  uint64_t sizeBytes = 0;
  uint64_t modified = 0;
  std::string source;
  std::string icon;

  // The defaulted comparison covers every field, including the order of stems.
  bool operator==(const Song&) const = default;
};

// id and path set to the path text, source to the source text.
Song new_song(std::string path_text, std::string source);

template <class W>
void write_song(W& w, const Song& s) {
  using namespace json;
  w.StartObject();
  key(w, "id"), string(w, s.id);
  key(w, "path"), string(w, s.path);
  key(w, "hash"), string(w, s.hash);
  key(w, "hashSha1"), string(w, s.hashSha1);
  key(w, "name"), string(w, s.name);
  key(w, "artist"), string(w, s.artist);
  key(w, "album"), string(w, s.album);
  key(w, "genre"), string(w, s.genre);
  key(w, "year"), string(w, s.year);
  key(w, "charter"), string(w, s.charter);
  key(w, "songLengthMs"), w.Uint64(s.songLengthMs);
  key(w, "previewStartMs"), w.Uint64(s.previewStartMs);
  key(w, "difficulties");
  w.StartObject();
  // Because the loop walks the map, instruments come out in byte order whatever order they were
  // read in; for example, guitar:3 and bass:2 are written bass first, then guitar.
  for (const auto& [instrument, tier] : s.difficulties) {
    key(w, instrument);
    w.Int(tier);
  }
  w.EndObject();
  // Every format has a name, so this key is always present; ChartFormat::None writes "None".
  key(w, "format"), string(w, format_name(s.format));
  key(w, "packed"), w.Bool(s.packed);
  key(w, "hasAlbumArt"), w.Bool(s.hasAlbumArt);
  key(w, "artPath"), optional_string(w, s.artPath);
  key(w, "stems"), string_array(w, s.stems);
  key(w, "sizeBytes"), w.Uint64(s.sizeBytes);
  key(w, "modified"), w.Uint64(s.modified);
  key(w, "source"), string(w, s.source);
  key(w, "icon"), string(w, s.icon);
  w.EndObject();
}

template <class W>
void write_songs(W& w, const std::vector<Song>& songs) {
  w.StartArray();
  for (const auto& s : songs) write_song(w, s);
  w.EndArray();
}

// Missing keys keep their defaults; a wrong type fails the song.
std::optional<Song> read_song(const json::Value& v);
std::optional<std::vector<Song>> read_songs(const json::Value& v);

std::string songs_compact(const std::vector<Song>& songs);
std::string songs_pretty(const std::vector<Song>& songs);
std::string song_compact(const Song& song);

}  // namespace brevanta
