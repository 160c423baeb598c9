/*
 * Turns an STFS package into Song records, one for each top-level list in its songs.dta.
 * read_package_songs checks four bytes before loading the file, then read_package_songs_from_bytes
 * opens the package, lists its files, decodes and parses songs.dta and builds a Members index
 * shared by every entry. read_song_entry fills each Song from DTA fields, rank tiers, album art
 * and an MD5 of the song's MIDI, falling back to a hash of the id. Members stores pointers into
 * the entries vector, so that vector must outlive it unchanged.
 */
#include "stfs/package_songs.hpp"

#include <unordered_map>

#include "chart/input_file.hpp"
#include "core/ascii_case.hpp"
#include "core/digest.hpp"
#include "core/files.hpp"
#include "core/text_decode.hpp"
#include "core/text_utf8.hpp"
#include "stfs/dta.hpp"
#include "stfs/dta_values.hpp"
#include "stfs/package.hpp"

namespace brevanta {
namespace {

constexpr std::string_view kArtSuffix = ".png_xbox";

// These are the same magics open_package accepts, checked before the whole file is read.
bool has_package_magic(std::string_view head) { return head == "CON " || head == "LIVE" || head == "PIRS"; }

// The package's members by ASCII-lower-cased name (first non-directory entry
// wins, as in a linear search), with each MIDI hashed at most once however
// many songs name it.
struct Members {
  const stfs::Package& package;
  std::unordered_map<std::string, const stfs::PackageEntry*> by_name;
  // Keyed by entry address, which stays valid only while the entries vector is untouched.
  std::unordered_map<const stfs::PackageEntry*, std::string> md5_of;
  const stfs::PackageEntry* first_art = nullptr;

  Members(const stfs::Package& p, const std::vector<stfs::PackageEntry>& entries) : package(p) {
    for (const auto& e : entries) {
      if (e.directory) continue;
      std::string lower = ascii_lowered(e.name);
      // The first art file in table order is kept as the fallback for songs without their own art.
      if (!first_art && lower.ends_with(kArtSuffix)) first_art = &e;
      // try_emplace keeps the earlier entry when two names lower-case to the same key.
      by_name.try_emplace(std::move(lower), &e);
    }
  }

  const stfs::PackageEntry* find(std::string_view name) const {
    const auto it = by_name.find(ascii_lowered(name));
    return it == by_name.end() ? nullptr : it->second;
  }

  std::optional<std::string> md5(const stfs::PackageEntry& entry) {
    // A failed read is not cached, so a later call reads the file again.
    if (const auto it = md5_of.find(&entry); it != md5_of.end()) return it->second;
    const auto bytes = stfs::read_file(package, entry);
    if (!bytes) return std::nullopt;
    return md5_of.emplace(&entry, md5_hex(*bytes)).first->second;
  }
};

// Authoring tools leave "Song authored by NAME" in a comment; one charter
// serves every song of the package.
std::string package_charter(std::string_view text) {
  constexpr std::string_view kMarker = "Song authored by ";
  const std::size_t at = text.find(kMarker);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + kMarker.size());
  // Only the first marker counts, and only the rest of its line is kept; without a marker the
  // charter is empty.
  rest = rest.substr(0, rest.find('\n'));
  return std::string(dta::trim(rest));
}

std::string text_or_empty(const dta::Tree& tree, const dta::Node& entry, std::string_view key) {
  return std::string(dta::text_value(tree, entry, key).value_or(std::string_view{}));
}

void read_difficulties(const dta::Tree& tree, const dta::Node& entry, Song& song) {
  if (const dta::Node* rank = dta::field(tree, entry, "rank")) {
    for (const std::size_t index : tree.items(*rank)) {
      const dta::Node& element = tree.at(index);
      // Each element should look like "(guitar 200)". Elements with list parts, a non-integer
      // value or an unknown instrument add nothing.
      if (!element.is_list || element.size < 2) continue;
      const dta::Node& instrument = tree.at(tree.items(element)[0]);
      const dta::Node& value = tree.at(tree.items(element)[1]);
      if (instrument.is_list || value.is_list) continue;
      const auto number = dta::read_signed(tree.atom(value));
      if (!number) continue;
      if (const auto tier = dta::rank_tier(tree.atom(instrument), *number))
        song.difficulties.insert_or_assign(std::string(tier->difficulty), tier->tier);
    }
  }
  const dta::Node* song_field = dta::field(tree, entry, "song");
  std::optional<std::string_view> parts;
  // vocal_parts is looked up inside the song field first, then at the entry's top level.
  if (song_field) parts = dta::text_value(tree, *song_field, "vocal_parts");
  if (!parts) parts = dta::text_value(tree, entry, "vocal_parts");
  const auto count = parts ? dta::read_signed(*parts) : std::nullopt;
  // Two or more parts add "vocals_harm" with the vocals tier, or tier 1 when no vocals rank was
  // found.
  if (count && *count >= 2) {
    const auto vocals = song.difficulties.find("vocals");
    song.difficulties["vocals_harm"] = vocals != song.difficulties.end() ? vocals->second : 1;
  }
  for (const auto& [name, tier] : song.difficulties) song.stems.push_back(name);
}

// "songs/mysong/mysong" gives "mysong": the stem shared by the song's MIDI and art.
std::optional<std::string> base_name(const dta::Tree& tree, const dta::Node& entry) {
  const dta::Node* song_field = dta::field(tree, entry, "song");
  if (!song_field) return std::nullopt;
  const auto name = dta::text_value(tree, *song_field, "name");
  if (!name) return std::nullopt;
  // Either separator counts, so "songs\\a\\a" also gives "a".
  const std::size_t slash = name->find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? *name : name->substr(slash + 1));
}

void choose_album_art(const std::optional<std::string>& base, const Members& members, Song& song) {
  if (base) {
    // "<base>_keep.png_xbox" is tried before "<base>.png_xbox", and the first one present wins.
    for (const std::string& candidate : {*base + "_keep" + std::string(kArtSuffix), *base + std::string(kArtSuffix)}) {
      if (members.find(candidate)) {
        song.hasAlbumArt = true;
        song.artPath = candidate;
        return;
      }
    }
  }
  // With no base name or no matching member, whichever art file comes first in the package is
  // used.
  if (members.first_art) {
    song.hasAlbumArt = true;
    song.artPath = members.first_art->name;
  }
}

Song read_song_entry(const dta::Tree& tree, const dta::Node& entry, const std::string& path_text,
                     const std::string& source, Members& members) {
  // The caller passes only non-empty lists, so front() exists; a list in head position gives an
  // empty key.
  const std::string key(tree.atom(tree.at(tree.items(entry).front())));
  Song song = new_song(path_text, source);
  // Appending the key gives songs with different keys in one package different ids.
  song.id += "|" + key;
  song.format = ChartFormat::Con;
  song.packed = true;
  // A missing name falls back to the entry key.
  song.name = dta::text_value(tree, entry, "name").value_or(key);
  song.artist = text_or_empty(tree, entry, "artist");
  song.album = text_or_empty(tree, entry, "album_name");
  if (const auto genre = dta::text_value(tree, entry, "genre")) song.genre = dta::reshape_genre(*genre);
  auto year = dta::text_value(tree, entry, "year_released");
  // year_released is preferred, and year is used only when it is absent.
  if (!year) year = dta::text_value(tree, entry, "year");
  song.year = std::string(year.value_or(std::string_view{}));
  if (const auto length = dta::text_value(tree, entry, "song_length"))
    song.songLengthMs = dta::read_unsigned(dta::trim(*length)).value_or(0);
  song.icon = text_or_empty(tree, entry, "game_origin");
  read_difficulties(tree, entry, song);

  const auto base = base_name(tree, entry);
  choose_album_art(base, members, song);
  // The MIDI is "<base>.mid", looked up ignoring ASCII case.
  const stfs::PackageEntry* midi = base ? members.find(*base + ".mid") : nullptr;
  const auto midi_md5 = midi ? members.md5(*midi) : std::nullopt;
  // Without a readable MIDI, the hash comes from the id, so it still differs between songs.
  song.hash = midi_md5 ? *midi_md5 : md5_hex(song.id);
  return song;
}

}  // namespace

// Most scan candidates are not packages: four bytes tell before the file is
// read whole. Both reads go through one descriptor of a regular file, opened
// without blocking on a FIFO met by the walk.
std::vector<Song> read_package_songs(const std::filesystem::path& path, const std::string& source) {
  const auto file = InputFile::open(path);
  if (!file) return {};
  const auto head = file->read_head(4);
  // A file whose first four bytes are no package magic is rejected before the rest is read.
  if (!head || !has_package_magic(*head)) return {};
  const auto bytes = file->read_head(file->size());
  if (!bytes) return {};
  return read_package_songs_from_bytes(path_text(path), *bytes, file->modified(), source);
}

std::vector<Song> read_package_songs_from_bytes(std::string_view path_text, std::string_view bytes, uint64_t modified,
                                                const std::string& source) {
  const auto package = stfs::open_package(bytes);
  if (!package) return {};
  const auto entries = stfs::list_files(*package);
  const auto dta_bytes = stfs::find_and_read_file(*package, entries, "songs.dta");
  if (!dta_bytes) return {};
  std::string text = decode_text(*dta_bytes);
  // The charter is taken from the decoded text before parse takes ownership of it.
  const std::string charter = package_charter(text);
  const dta::Tree tree = dta::parse(std::move(text));
  // Members indexes the same entries vector, which lives until this function returns.
  Members members(*package, entries);
  const std::string path = utf8_repair(path_text);

  std::vector<Song> songs;
  for (const std::size_t index : tree.top) {
    const dta::Node& entry = tree.at(index);
    // Top-level atoms and empty lists are not songs.
    if (!entry.is_list || entry.size == 0) continue;
    Song song = read_song_entry(tree, entry, path, source, members);
    // Every song of one package gets the whole package's size and modification time.
    song.sizeBytes = bytes.size();
    song.modified = modified;
    song.charter = charter;
    songs.push_back(std::move(song));
  }
  return songs;
}

}  // namespace brevanta
