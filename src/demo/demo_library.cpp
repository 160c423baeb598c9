/*
 * Generates a small demo library and the app state that points to it. Six songs become folders
 * with song.ini, a chart or MIDI file, Vorbis stems and cover art. One song becomes a single .sng
 * file, and two songs go into one Rock Band CON package with multitrack moggs, MIDI, a DTA and
 * Xbox covers. write_demo_library runs these three kinds of work in parallel. write_demo_config
 * must follow it, because it scans the written folder to build the settings, library and setlist
 * files.
 */
#include "demo/demo_library.hpp"

#include <sys/stat.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "demo/chart_files.hpp"
#include "demo/con_writer.hpp"
#include "demo/cover_art.hpp"
#include "demo/sng_writer.hpp"
#include "demo/synth.hpp"
#include "demo/vorbis_encode.hpp"
#include "demo/xbox_texture.hpp"
#include "library/config_dir.hpp"
#include "library/scanner.hpp"
#include "library/state_files.hpp"
#include "mogg/png_encode.hpp"

namespace brevanta::demo {
namespace {

namespace fs = std::filesystem;

constexpr double kClipSeconds = 6;
constexpr uint32_t kCoverSize = 256;
// Low bit rates keep the whole library at about a megabyte.
constexpr float kStemQuality = 0.0f;

struct Stem {
  const char* name;
  Part part;
};

// The tables below fill these fields by position, so their order must match: title through
// charter, difficulties, stems, groove, cover, then the optional midi flag and preview start.
struct DemoSong {
  std::string title, artist, album, genre, year, charter;
  std::vector<std::pair<std::string, int>> difficulties;  // diff_ keys, or DTA ranks for package songs
  std::vector<Stem> stems;
  Groove groove;
  CoverStyle cover;
  // Picks notes.mid over notes.chart for a folder song.
  bool midi = false;
  // Written as preview_start_time; stays 0 when a table row leaves it out.
  uint64_t preview_ms = 0;
};

std::vector<DemoSong> folder_songs() {
  using enum Part;
  // Each row names only the stems it wants. A part absent here, such as vocals on Neon Highway,
  // gets no audio file even when a difficulty is listed for it.
  return {
      {"Neon Highway",
       "The Voltage Kids",
       "Night Drive",
       "Synthwave",
       "1986",
       "Mira",
       {{"guitar", 3}, {"bass", 2}, {"drums", 4}, {"vocals", 2}, {"keys", 3}},
       {{"song", Backing}, {"guitar", Guitar}, {"bass", Bass}, {"drums", Drums}, {"keys", Keys}},
       {118, 45, false, 1},
       {{40, 20, 90}, {240, 60, 150}, {250, 220, 80}, 4}},
      {"Gravel & Grace",
       "Copper Lantern",
       "Dust Roads",
       "Southern Rock",
       "1974",
       "<color=#e69a47>Sparks</color>",
       {{"guitar", 5}, {"bass", 3}, {"drums", 4}, {"vocals", 3}},
       {{"song", Backing}, {"guitar", Guitar}, {"bass", Bass}, {"drums", Drums}, {"vocals", Vocals}},
       {96, 40, true, 2},
       {{120, 60, 20}, {230, 170, 90}, {60, 30, 10}, 0},
       true,
       1500},
      {"Static Bloom",
       "Paper Tigers Club",
       "Static Bloom",
       "Pop Punk",
       "2004",
       "Quill",
       {{"guitar", 4}, {"bass", 4}, {"drums", 5}},
       {{"guitar", Guitar}, {"bass", Bass}, {"drums", Drums}},
       {168, 43, false, 3},
       {{250, 90, 120}, {250, 200, 60}, {30, 30, 30}, 6}},
      {"Glass Cathedral",
       "Hollow Crown",
       "Ashes of Kings",
       "Metal",
       "1995",
       "Mira",
       {{"guitar", 6}, {"bass", 5}, {"drums", 6}, {"vocals", 4}},
       {{"song", Backing}, {"guitar", Guitar}, {"bass", Bass}, {"drums", Drums}},
       {140, 40, true, 4},
       {{20, 20, 25}, {90, 10, 20}, {200, 200, 210}, 0}},
      {"Midnight Arcade",
       "Pixel Saints",
       "Insert Coin",
       "Electronic",
       "2019",
       "Juno",
       {{"keys", 4}, {"drums", 3}, {"guitar", 2}, {"bass", 1}, {"vocals", -1}},
       {{"song", Backing}, {"keys", Keys}, {"drums", Drums}, {"bass", Bass}},
       {124, 48, true, 5},
       {{10, 10, 60}, {0, 160, 200}, {255, 80, 200}, 3},
       true},
      {"Harbor Nights",
       "The Lanterns",
       "Low Tide",
       "Indie Rock",
       "2011",
       "Quill",
       {{"guitar", 2}, {"bass", 1}, {"drums", 2}, {"vocals", 2}},
       {{"song", Backing}, {"guitar", Guitar}, {"vocals", Vocals}},
       {104, 41, false, 6},
       {{20, 60, 90}, {180, 210, 220}, {250, 170, 60}, 2},
       false,
       2000},
  };
}

DemoSong sng_song() {
  using enum Part;
  return {"Paper Satellites",
          "Harbor Lights",
          "Signal Fires",
          "Alternative",
          "2016",
          "Juno",
          {{"guitar", 3}, {"bass", 2}, {"drums", 3}, {"vocals", 4}},
          {{"song", Backing}, {"guitar", Guitar}, {"drums", Drums}, {"vocals", Vocals}},
          {128, 42, false, 7},
          {{240, 240, 230}, {150, 200, 230}, {220, 60, 50}, 5},
          false,
          1000};
}

// Ranks as Rock Band writes them; the reader turns them into tiers.
std::vector<DemoSong> package_songs() {
  using enum Part;
  // Stems stay empty because song_mogg renders its own fixed set of parts. The charter is empty
  // and dta_entry never writes it, and the difficulty keys drum and band go straight into the DTA
  // rank list.
  return {
      {"Rust Belt Anthem",
       "Iron Orchard",
       "Factory Floor",
       "metal",
       "1991",
       "",
       {{"guitar", 380}, {"bass", 300}, {"drum", 400}, {"vocals", 250}, {"band", 350}},
       {},
       {150, 38, true, 8},
       {{70, 40, 30}, {200, 90, 30}, {240, 240, 240}, 4}},
      {"Last Train Home",
       "The Late Arrivals",
       "Platform Nine",
       "blues",
       "1972",
       "",
       {{"guitar", 200}, {"bass", 150}, {"drum", 180}, {"vocals", 140}, {"band", 170}},
       {},
       {88, 43, false, 9},
       {{30, 50, 40}, {120, 160, 110}, {240, 210, 150}, 0}},
  };
}

// The stream state is checked after the write and again after close, so a failed flush on close is
// reported too.
Status write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) return fail("cannot write " + path_text(path));
  return {};
}

Result<std::string> stem_audio(const DemoSong& song, Part part) {
  // Renders one mono clip of kClipSeconds at kDemoRate and encodes it in memory.
  const std::vector<float> samples = render_part(part, song.groove, kClipSeconds);
  return encode_vorbis(samples, 1, kDemoRate, kStemQuality);
}

// Encoding is most of the work of the whole demo, so every stem gets a task.
std::vector<std::pair<std::string, Result<std::string>>> stem_files(const DemoSong& song) {
  std::vector<std::pair<std::string, Result<std::string>>> files;
  // Every slot starts as an error, since Result has no empty state. Each parallel task overwrites
  // only its own index, so no locking is needed; file names follow stem order, for example
  // guitar.ogg.
  for (const Stem& stem : song.stems) files.emplace_back(std::string(stem.name) + ".ogg", fail("not encoded"));
  tbb::parallel_for(size_t{0}, files.size(), [&](size_t i) { files[i].second = stem_audio(song, song.stems[i].part); });
  return files;
}

Result<std::string> cover_png(const CoverStyle& style) {
  const std::vector<uint8_t> rgba = render_cover(style, kCoverSize, kCoverSize);
  auto png = encode_png_rgba(rgba, kCoverSize, kCoverSize);
  // An empty encoder result becomes this error text.
  if (!png) return fail("cannot encode album art");
  return std::move(*png);
}

std::string song_ini(const DemoSong& song) {
  std::string out = "[song]\n";
  const auto line = [&](std::string_view key, std::string_view value) {
    out.append(key).append(" = ").append(value).append("\n");
  };
  line("name", song.title);
  line("artist", song.artist);
  line("album", song.album);
  line("genre", song.genre);
  line("year", song.year);
  line("charter", song.charter);
  // Song length is given in milliseconds, so 6 s gives 6000.
  line("song_length", std::to_string(static_cast<uint64_t>(kClipSeconds * 1000)));
  line("preview_start_time", std::to_string(song.preview_ms));
  // Writes one diff_ line per listed instrument in table order, for example diff_guitar = 3.
  for (const auto& [instrument, tier] : song.difficulties) line("diff_" + instrument, std::to_string(tier));
  return out;
}

Status write_folder_song(const fs::path& library, const DemoSong& song) {
  // The folder is named "Artist - Title", for example "The Voltage Kids - Neon Highway".
  const fs::path folder = library / (song.artist + " - " + song.title);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("cannot create " + path_text(folder) + ": " + ec.message());
  // Stops at the first failed write; files already written stay in place.
  if (auto s = write_file(folder / "song.ini", song_ini(song)); !s) return s;
  const ChartTiming timing{song.groove.bpm, kClipSeconds};
  if (auto s = song.midi ? write_file(folder / "notes.mid", midi_bytes(timing))
                         : write_file(folder / "notes.chart", chart_text(song.title, song.artist, timing));
      !s)
    return s;
  // All stems are encoded in parallel first and then written in order; an encoding failure ends
  // the song before the cover is made.
  for (auto& [name, audio] : stem_files(song)) {
    if (!audio) return fail(audio.error());
    if (auto s = write_file(folder / name, audio.value()); !s) return s;
  }
  auto art = cover_png(song.cover);
  if (!art) return fail(art.error());
  return write_file(folder / "album.png", art.value());
}

Status write_sng_song(const fs::path& library, const DemoSong& song) {
  std::vector<std::pair<std::string, std::string>> metadata{
      {"name", song.title},
      {"artist", song.artist},
      {"album", song.album},
      {"genre", song.genre},
      {"year", song.year},
      {"charter", song.charter},
      {"song_length", std::to_string(static_cast<uint64_t>(kClipSeconds * 1000))},
      {"preview_start_time", std::to_string(song.preview_ms)}};
  for (const auto& [instrument, tier] : song.difficulties)
    metadata.emplace_back("diff_" + instrument, std::to_string(tier));
  // The .sng carries the same metadata as song.ini, as key pairs. It always has a notes.chart and
  // never MIDI, followed by the stems and album.png.
  std::vector<SngFile> files{{"notes.chart", chart_text(song.title, song.artist, {song.groove.bpm, kClipSeconds})}};
  for (auto& [name, audio] : stem_files(song)) {
    if (!audio) return fail(audio.error());
    files.push_back({name, std::move(audio.value())});
  }
  auto art = cover_png(song.cover);
  if (!art) return fail(art.error());
  files.push_back({"album.png", std::move(art.value())});
  const SngMask mask{0x42, 0x72, 0x65, 0x76, 0x61, 0x6e, 0x74, 0x61, 0x20, 0x64, 0x65, 0x6d, 0x6f, 0x21, 0x07, 0xa5};
  // The .sng file lands beside the song folders under the same "Artist - Title" name.
  return write_file(library / (song.artist + " - " + song.title + ".sng"), write_sng(metadata, files, mask));
}

// Rock Band keeps every instrument of a song in one multitrack Vorbis stream
// behind a small header: here drums as a stereo pair, guitar, and the rest.
Result<std::string> song_mogg(const DemoSong& song) {
  // The channel layout must match dta_entry's tracks, pans and vols: 0 and 1 drums, 2 guitar, 3
  // bass and backing mixed. The loop takes its length from drums and expects every part to render
  // the same number of samples.
  const std::vector<float> drums = render_part(Part::Drums, song.groove, kClipSeconds);
  const std::vector<float> guitar = render_part(Part::Guitar, song.groove, kClipSeconds);
  const std::vector<float> bass = render_part(Part::Bass, song.groove, kClipSeconds);
  const std::vector<float> backing = render_part(Part::Backing, song.groove, kClipSeconds);
  constexpr size_t kChannels = 4;
  std::vector<float> interleaved(drums.size() * kChannels);
  for (size_t i = 0; i < drums.size(); ++i) {
    const float frame[kChannels] = {drums[i], drums[i], guitar[i], bass[i] + backing[i]};
    std::copy_n(frame, kChannels, interleaved.begin() + static_cast<std::ptrdiff_t>(i * kChannels));
  }
  auto ogg = encode_vorbis(interleaved, kChannels, kDemoRate, kStemQuality);
  if (!ogg) return ogg;
  // Plain layout: version byte 10, then where the Ogg stream starts; the seek
  // table between is not needed for playback from the start.
  constexpr uint32_t kOggOffset = 16;
  std::string mogg(kOggOffset, '\0');
  mogg[0] = 10;
  // The offset 16 is stored at byte 4, with the bytes after it left zero; the Ogg data follows
  // right after this 16-byte header.
  mogg[4] = static_cast<char>(kOggOffset);
  return mogg + ogg.value();
}

std::string dta_entry(const DemoSong& song, const std::string& key, const std::string& short_name) {
  std::string ranks;
  // Ranks become " (guitar 380) (bass 300)" and so on, one per difficulty in table order.
  for (const auto& [instrument, rank] : song.difficulties)
    ranks += " (" + instrument + " " + std::to_string(rank) + ")";
  const double length_ms = kClipSeconds * 1000;
  // The song name path songs/<short>/<short> matches where write_package stores the .mid and
  // .mogg; genre and year are written unquoted.
  return "(" + key + "\n   (name \"" + song.title + "\")\n   (artist \"" + song.artist + "\")\n   (master TRUE)\n" +
         "   (song\n      (name \"songs/" + short_name + "/" + short_name + "\")\n" +
         "      (tracks ((drum (0 1)) (guitar (2)) (bass (3))))\n" +
         "      (pans (-1.0 1.0 -0.5 0.5))\n      (vols (0.0 0.0 0.0 0.0))\n" +
         "      (cores (-1 -1 1 -1))\n      (vocal_parts 1)\n   )\n" + "   (rank" + ranks + ")\n   (genre " +
         song.genre + ")\n   (year_released " + song.year + ")\n" + "   (album_name \"" + song.album +
         "\")\n   (song_length " + std::to_string(static_cast<uint64_t>(length_ms)) + ")\n   (game_origin rb3)\n)\n";
}

Status write_package(const fs::path& library, const std::vector<DemoSong>& songs) {
  std::string dta = ";; Song authored by Brevanta Demo\n";
  // Moggs are the slow part, so all songs are encoded in parallel before the file list is built;
  // placeholder errors fill the slots until then.
  std::vector<Result<std::string>> moggs(songs.size(), fail("not encoded"));
  tbb::parallel_for(size_t{0}, songs.size(), [&](size_t i) { moggs[i] = song_mogg(songs[i]); });
  std::vector<PackageFile> files;
  for (size_t i = 0; i < songs.size(); ++i) {
    const DemoSong& song = songs[i];
    // Songs are numbered from 1: the first becomes demo1, with key brevanta_demo1 and files under
    // songs/demo1/.
    const std::string short_name = "demo" + std::to_string(i + 1);
    dta += dta_entry(song, "brevanta_" + short_name, short_name);
    const std::string dir = "songs/" + short_name + "/";
    files.push_back({dir + short_name + ".mid", midi_bytes({song.groove.bpm, kClipSeconds})});
    if (!moggs[i]) return fail(moggs[i].error());
    files.push_back({dir + short_name + ".mogg", std::move(moggs[i].value())});
    const std::vector<uint8_t> rgba = render_cover(song.cover, kCoverSize, kCoverSize);
    files.push_back({dir + "gen/" + short_name + "_keep.png_xbox", encode_png_xbox(rgba, kCoverSize, kCoverSize)});
  }
  // songs.dta is added last because its text is complete only after the loop. It goes in first, so
  // the songs folder becomes entry 0 of the package table and songs.dta entry 1.
  files.insert(files.begin(), PackageFile{"songs/songs.dta", std::move(dta)});
  auto package = write_con_package(files);
  if (!package) return fail(package.error());
  // The package file has no extension.
  return write_file(library / "Rock Band Demo Pack", package.value());
}

const Song* find_by_name(const std::vector<Song>& songs, std::string_view name) {
  const auto it = std::find_if(songs.begin(), songs.end(), [&](const Song& s) { return s.name == name; });
  // Returns the first song with that name, or null when there is none.
  return it == songs.end() ? nullptr : &*it;
}

// The pages' rule set for "guitar tier 4 to 6", in the shape their dialog saves.
constexpr std::string_view kGuitarRules =
    R"({"genres":[],"decades":[],"yearMin":null,"yearMax":null,"sources":[],"charters":[],)"
    R"("instrument":"guitar","diffMin":4,"diffMax":6,"lengthMinSec":null,"lengthMaxSec":null,"limit":null})";

std::vector<Setlist> demo_setlists(const std::vector<Song>& songs) {
  Setlist by_hand{.id = "6f1c2a4e-3b7d-4c1a-9e2f-5d8b7a6c4e01", .name = "Friday Night Jam", .songIds = {}, .rules = {}};
  // Names missing from the scan are skipped, so the setlist keeps the listed order of the songs
  // that were found.
  for (const char* name : {"Neon Highway", "Paper Satellites", "Last Train Home", "Midnight Arcade"})
    if (const Song* s = find_by_name(songs, name)) by_hand.songIds.push_back(s->id);

  // What the pages would store on creating it: the matching ids in library order.
  Setlist dynamic{.id = "0b9d8e7f-6a5c-4d3e-8f21-a1b2c3d4e5f6",
                  .name = "Guitar Workout",
                  .songIds = {},
                  .rules = std::string(kGuitarRules)};
  // Applies the stored rule the same way: guitar tier 4 to 6 inclusive, in library order; a song
  // with no guitar tier is left out.
  for (const Song& s : songs) {
    const auto tier = s.difficulties.find("guitar");
    if (tier != s.difficulties.end() && tier->second >= 4 && tier->second <= 6) dynamic.songIds.push_back(s.id);
  }
  return {by_hand, dynamic};
}

}  // namespace

Status write_demo_library(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("cannot create " + path_text(folder) + ": " + ec.message());
  const std::vector<DemoSong> folders = folder_songs();
  std::vector<std::function<Status()>> jobs;
  // Each job captures locals by reference; they stay alive because every job finishes inside this
  // function.
  for (const DemoSong& song : folders) jobs.emplace_back([&] { return write_folder_song(folder, song); });
  const DemoSong sng = sng_song();
  jobs.emplace_back([&] { return write_sng_song(folder, sng); });
  const std::vector<DemoSong> packaged = package_songs();
  jobs.emplace_back([&] { return write_package(folder, packaged); });

  std::vector<Status> results(jobs.size());
  // Every job runs to the end even when another fails. Afterwards the first failure in job order
  // is returned, so folder songs come before the .sng and then the package.
  tbb::parallel_for(size_t{0}, jobs.size(), [&](size_t i) { results[i] = jobs[i](); });
  for (Status& s : results)
    if (!s) return s;
  return {};
}

Status write_demo_config(const fs::path& config_dir, const fs::path& library) {
  std::error_code ec;
  fs::create_directories(config_dir, ec);
  if (ec) return fail("cannot create " + path_text(config_dir) + ": " + ec.message());
  const std::string library_text = path_text(library);
  // Scans the library just written, so this must run after write_demo_library; the empty callback
  // ignores scan errors.
  const std::vector<Song> songs = scan_library_folders({library_text}, [](std::string_view, std::string) {});

  const Settings settings{.libraryPaths = {library_text}, .downloadPath = {}, .previewVolume = 0.8f};
  // Settings, library and setlists are written in that order, and the first failure stops the
  // rest.
  if (auto s = write_state_file(config_dir, kSettingsFile,
                                json::pretty([&](json::Pretty& w) { write_settings(w, settings); }));
      !s)
    return s;
  if (auto s =
          write_state_file(config_dir, kLibraryFile, json::pretty([&](json::Pretty& w) { write_songs(w, songs); }));
      !s)
    return s;
  // Setlists use ids from this same scan, so they match the library file written just above.
  const std::vector<Setlist> setlists = demo_setlists(songs);
  return write_state_file(config_dir, kSetlistsFile,
                          json::pretty([&](json::Pretty& w) { write_setlists(w, setlists); }));
}

Result<fs::path> create_demo_root(const std::optional<std::string>& runtime_dir) {
  std::string base = "/tmp";
  struct stat st {};
  // The runtime directory is used only when it is absolute and names an existing directory;
  // otherwise /tmp is the base.
  if (runtime_dir && runtime_dir->starts_with('/') && ::stat(runtime_dir->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    base = *runtime_dir;
  std::string name = (fs::path(base) / "brevanta-demo-XXXXXX").string();
  // mkdtemp replaces the six X's in place and creates the folder with access for its owner only,
  // so name holds the final path after the call.
  if (!::mkdtemp(name.data())) return fail("cannot create a demo folder in " + base + ": " + os_error_text(errno));
  return fs::path(name);
}

Status prepare_demo(const fs::path& root) {
  const fs::path library = root / "Demo Songs";
  // The library is written first because the config step scans it.
  if (auto s = write_demo_library(library); !s) return s;
  return write_demo_config(root / kAppId, library);
}

}  // namespace brevanta::demo
