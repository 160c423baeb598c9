/*
 * Maps chart formats to and from their names, reads Song records from JSON, and renders songs to
 * compact or pretty JSON text through the header's write_song and write_songs templates. read_song
 * starts from a default Song, lets an ObjectReader fill it key by key, and keeps the result only
 * if the reader reports no failure at the end.
 */
#include "song/song.hpp"

#include <array>

namespace brevanta {
namespace {

// The array is indexed by ChartFormat's underlying value, so its order must match the enum's
// declaration order: Midi is 1, and its name is the entry at index 1.
constexpr std::array<std::string_view, 5> kFormatNames = {"Chart", "Midi", "Sng", "Con", "None"};

}  // namespace

std::string_view format_name(ChartFormat f) { return kFormatNames[static_cast<size_t>(f)]; }

std::optional<ChartFormat> parse_format(std::string_view name) {
  // The scan is linear, exact and case-sensitive: "Midi" gives ChartFormat::Midi, while "midi"
  // gives nothing.
  for (size_t i = 0; i < kFormatNames.size(); ++i) {
    if (kFormatNames[i] == name) return static_cast<ChartFormat>(i);
  }
  return std::nullopt;
}

Song new_song(std::string path_text, std::string source) {
  Song s;
  // id is copied before path takes the text by move, because after the move path_text can no
  // longer be relied on.
  s.id = path_text;
  s.path = std::move(path_text);
  s.source = std::move(source);
  return s;
}

std::optional<Song> read_song(const json::Value& v) {
  json::ObjectReader r(v);
  Song s;
  r.text("id", s.id);
  r.text("path", s.path);
  r.text("hash", s.hash);
  r.text("hashSha1", s.hashSha1);
  r.text("name", s.name);
  r.text("artist", s.artist);
  r.text("album", s.album);
  r.text("genre", s.genre);
  r.text("year", s.year);
  r.text("charter", s.charter);
  r.u64("songLengthMs", s.songLengthMs);
  r.u64("previewStartMs", s.previewStartMs);
  r.custom("difficulties", [&](const json::Value& d) {
    if (!d.IsObject()) return false;
    for (const auto& m : d.GetObject()) {
      if (!m.value.IsInt()) return false;
      // A repeated instrument keeps the last value, as a map does.
      s.difficulties[std::string(m.name.GetString(), m.name.GetStringLength())] = m.value.GetInt();
    }
    return true;
  });
  r.custom("format", [&](const json::Value& f) {
    if (!f.IsString()) return false;
    auto parsed = parse_format(std::string_view(f.GetString(), f.GetStringLength()));
    // An unknown format name makes the callback fail, just like a non-string value; it is not
    // mapped to None.
    if (!parsed) return false;
    s.format = *parsed;
    return true;
  });
  r.boolean("packed", s.packed);
  r.boolean("hasAlbumArt", s.hasAlbumArt);
  r.optional_text("artPath", s.artPath);
  r.text_list("stems", s.stems);
  r.u64("sizeBytes", s.sizeBytes);
  r.u64("modified", s.modified);
  r.text("source", s.source);
  r.text("icon", s.icon);
  if (!r.ok()) return std::nullopt;
  return s;
}

std::optional<std::vector<Song>> read_songs(const json::Value& v) { return json::read_list<Song>(v, read_song); }

std::string songs_compact(const std::vector<Song>& songs) {
  return json::compact([&](json::Compact& w) { write_songs(w, songs); });
}

std::string songs_pretty(const std::vector<Song>& songs) {
  return json::pretty([&](json::Pretty& w) { write_songs(w, songs); });
}

std::string song_compact(const Song& song) {
  return json::compact([&](json::Compact& w) { write_song(w, song); });
}

}  // namespace brevanta
