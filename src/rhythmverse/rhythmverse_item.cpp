/*
 * Maps one RhythmVerse search record into a RhythmVerseItem and writes search results as JSON.
 * Each field is read from the record's "data" and "file" objects in a fixed order of sources, and
 * the first usable value from the loose readers is taken. Difficulty tiers come from the kTiers
 * table. rhythmverse_search_json writes the items back out under their camel-case names.
 */
#include "rhythmverse/rhythmverse_item.hpp"

#include <array>
#include <initializer_list>
#include <limits>

#include "rhythmverse/loose_values.hpp"

namespace brevanta {
namespace {

using rv::loose_integer;
using rv::loose_text;
using rv::member;

// Pairs a record key with the name the tier gets in `difficulties`.
struct Tier {
  std::string_view key;
  std::string_view name;
};

// Tiers come out in the map's name order, not in this table's order, because `difficulties` is a
// std::map.
constexpr std::array<Tier, 13> kTiers{{
    {"diff_drums", "drums"},
    {"diff_guitar", "guitar"},
    {"diff_bass", "bass"},
    {"diff_vocals", "vocals"},
    {"diff_keys", "keys"},
    {"diff_prokeys", "real_keys"},
    {"diff_proguitar", "real_guitar"},
    {"diff_probass", "real_bass"},
    {"diff_rhythm", "rhythm"},
    {"diff_guitar_coop", "guitar_coop"},
    {"diff_vocals_harm", "vocals_harm"},
    {"diff_guitarghl", "guitarghl"},
    {"diff_bassghl", "bassghl"},
}};

// The first source that gives text, else "".
std::string text_of(std::initializer_list<const json::Value*> sources) {
  // Sources may be null; loose_text treats null as missing, so an absent object is simply skipped.
  for (const json::Value* v : sources)
    if (auto t = loose_text(v)) return std::move(*t);
  return {};
}

std::optional<int64_t> integer_of(std::initializer_list<const json::Value*> sources) {
  for (const json::Value* v : sources)
    if (auto n = loose_integer(v)) return n;
  return std::nullopt;
}

// Missing, zero or negative lengths give 0, and 215 seconds gives 215000. Values above UINT64_MAX
// / 1000 saturate at UINT64_MAX instead of wrapping.
uint64_t milliseconds(std::optional<int64_t> seconds) {
  if (!seconds || *seconds <= 0) return 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const auto s = static_cast<uint64_t>(*seconds);
  return s > kMax / 1000 ? kMax : s * 1000;
}

std::optional<std::string> album_art_url(std::optional<std::string> art, std::string_view origin) {
  // A missing value, or any text starting with "http", is returned unchanged.
  if (!art || art->starts_with("http")) return art;
  // A path without its leading slash would otherwise run into the host name.
  std::string url(origin);
  // With origin O, the art "img/a.jpg" becomes O + "/img/a.jpg", while "/img/a.jpg" gets no second
  // slash.
  if (!art->starts_with('/')) url += '/';
  return url + *art;
}

}  // namespace

std::optional<RhythmVerseItem> map_rhythmverse_item(const json::Value& record, std::string_view origin) {
  // A record without "data" still maps, because member on a null object returns null and every
  // lookup below it falls through to "file".
  const json::Value* data = member(&record, "data");
  const json::Value* file = member(&record, "file");
  auto file_id = loose_text(member(file, "file_id"));
  // The id goes through loose_text, so a numeric id becomes its digits; a record without one is
  // dropped.
  if (!file_id) return std::nullopt;

  RhythmVerseItem item;
  item.fileId = std::move(*file_id);
  item.title = text_of({member(data, "title"), member(file, "file_title")});
  item.artist = text_of({member(data, "artist"), member(file, "file_artist")});
  item.album = text_of({member(data, "album"), member(file, "file_album")});
  item.genre = text_of({member(data, "genre"), member(file, "file_genre")});
  item.year = text_of({member(data, "year"), member(file, "file_year")});
  // The author object's name is tried first, then "charter", then "user".
  item.charter = text_of({member(member(file, "author"), "name"), member(file, "charter"), member(file, "user")});
  item.songLengthMs = milliseconds(integer_of({member(data, "song_length"), member(file, "song_length")}));
  item.gameformat = text_of({member(file, "gameformat")});
  for (const Tier& tier : kTiers) {
    // Here "file" is checked before "data", the reverse of the text fields; negative tiers such as
    // -1 are left out.
    const auto value = integer_of({member(file, tier.key), member(data, tier.key)});
    if (value && *value >= 0) item.difficulties.emplace(tier.name, *value);
  }
  auto art = loose_text(member(data, "album_art"));
  // The art in data is preferred, and the file's art is used only when data's is missing or empty.
  item.albumArtUrl = album_art_url(art ? std::move(art) : loose_text(member(file, "album_art")), origin);
  item.downloadUrl = text_of({member(file, "download_url")});
  // A download link is external when it is non-empty and not a site path starting with "/"; only
  // then does the browser open that link instead of the site's page.
  item.external = !item.downloadUrl.empty() && !item.downloadUrl.starts_with('/');
  item.openUrl = item.external ? item.downloadUrl : text_of({member(file, "download_page_url_full")});
  item.fileName = text_of({member(file, "file_name")});
  const auto size = loose_integer(member(file, "size"));
  // A missing, zero or negative size becomes 0.
  item.sizeBytes = size && *size > 0 ? static_cast<uint64_t>(*size) : 0;
  return item;
}

std::string rhythmverse_search_json(const RhythmVerseSearchResult& result) {
  using namespace json;
  return compact([&](Compact& w) {
    w.StartObject();
    // The comma operator writes the key first, then its value.
    key(w, "total"), w.Int64(result.total);
    key(w, "songs");
    w.StartArray();
    for (const RhythmVerseItem& s : result.songs) {
      w.StartObject();
      key(w, "fileId"), string(w, s.fileId);
      key(w, "title"), string(w, s.title);
      key(w, "artist"), string(w, s.artist);
      key(w, "album"), string(w, s.album);
      key(w, "genre"), string(w, s.genre);
      key(w, "year"), string(w, s.year);
      key(w, "charter"), string(w, s.charter);
      key(w, "songLengthMs"), w.Uint64(s.songLengthMs);
      key(w, "gameformat"), string(w, s.gameformat);
      key(w, "difficulties");
      w.StartObject();
      // Keys come out in the map's name order.
      for (const auto& [name, tier] : s.difficulties) key(w, name), w.Int64(tier);
      w.EndObject();
      key(w, "albumArtUrl"), optional_string(w, s.albumArtUrl);
      key(w, "downloadUrl"), string(w, s.downloadUrl);
      key(w, "openUrl"), string(w, s.openUrl);
      key(w, "external"), w.Bool(s.external);
      key(w, "fileName"), string(w, s.fileName);
      key(w, "sizeBytes"), w.Uint64(s.sizeBytes);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  });
}

}  // namespace brevanta
