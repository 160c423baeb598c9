/*
 * Generates the demo library once for the suite, scans it, and checks the scanned songs, preview
 * audio, album art and saved config against fixed expectations. Commands go through the app's own
 * dispatch, with state loaded fresh from the demo's config folder for each call. Helpers decode
 * base64 data URLs and read WAV and PNG header fields, so the answers are checked down to their
 * bytes. Separate tests cover the texture round trip and where the demo root folder is created.
 */
#include "demo/demo_library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

#include "commands/dispatch.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "demo/cover_art.hpp"
#include "demo/xbox_texture.hpp"
#include "library/config_dir.hpp"
#include "library/scanner.hpp"
#include "library/settings.hpp"
#include "library/state_files.hpp"
#include "mogg/texture.hpp"
#include "mogg/vorbis_excerpt.hpp"
#include "song/setlist.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
namespace fs = std::filesystem;

namespace {

// One generated demo for the whole suite: it is the slow part.
class DemoLibrary : public ::testing::Test {
 protected:
  // Runs once before any test; root_ and songs_ live on the heap so they last across tests and are
  // freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    root_ = new test::TempDir;
    const auto started = std::chrono::steady_clock::now();
    const Status made = demo::prepare_demo(root_->path());
    // Reported, not asserted: timing is for benchmarks.
    std::printf(
        "demo generated in %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    ASSERT_TRUE(made) << made.error();
    // Progress events from the scan are dropped by the empty callback; songs_ keeps the scan's
    // order, which later tests rely on.
    songs_ = new std::vector<Song>(scan_library_folders({library().string()}, [](std::string_view, std::string) {}));
  }
  // The song list goes first, then the temporary folder and the generated files in it.
  static void TearDownTestSuite() {
    delete songs_;
    delete root_;
  }

  static fs::path library() { return root_->path() / "Demo Songs"; }
  static fs::path config() { return root_->path() / kAppId; }

  // Returns the first song with this display name and throws otherwise, so a missing song fails
  // the test with its name.
  static const Song& song(std::string_view name) {
    const auto it = std::find_if(songs_->begin(), songs_->end(), [&](const Song& s) { return s.name == name; });
    if (it == songs_->end()) throw std::runtime_error("no song " + std::string(name));
    return *it;
  }

  // Runs a command on an app whose config folder is the demo's.
  static json::Document call(const std::string& name, const std::string& args) {
    // Fresh state is built from what is on disk for every call, so each command sees the files
    // prepare_demo wrote and no state carries over between calls.
    auto state = make_app_state(config(), load_state(config()));
    const EmitEvent emit = [](std::string_view, std::string) {};
    CommandContext ctx{*state, emit};
    const Answer answer = run_command(*find_command(name), ctx, args);
    // A failed answer becomes an exception carrying the command's error text.
    if (!answer) throw std::runtime_error(answer.error());
    auto doc = json::parse(answer.value());
    if (!doc) throw std::runtime_error("bad JSON answer");
    return std::move(*doc);
  }

  // Produces the JSON string literal for the text, quotes and escapes included, so paths can be
  // spliced into the raw argument strings.
  static std::string quoted(const std::string& text) {
    return json::compact([&](json::Compact& w) { json::string(w, text); });
  }

  static test::TempDir* root_;
  static std::vector<Song>* songs_;
};

test::TempDir* DemoLibrary::root_ = nullptr;
std::vector<Song>* DemoLibrary::songs_ = nullptr;

// Decodes the base64 part after the prefix and returns an empty string when the prefix does not
// match, so later checks fail. Each character adds 6 bits, and a byte is emitted whenever 8 or
// more are pending: "TWFu" gives 19, 22, 5, 46; after "T" 6 bits wait, after "W" 12, so (bits >>
// 4) & 0xFF is 'M' and 4 bits remain. Old high bits shifted out of the 32-bit word are never read.
// Decoding stops at the first '='.
std::string unbase64_url(std::string_view url, std::string_view prefix) {
  if (!url.starts_with(prefix)) return {};
  url.remove_prefix(prefix.size());
  // The standard alphabet with '+' and '/', as data URLs use.
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : url) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<uint32_t>(kAlphabet.find(c));
    if ((count += 6) >= 8) out.push_back(static_cast<char>((bits >> (count -= 8)) & 0xFF));
  }
  return out;
}

// Reads four bytes at the offset as little-endian, starting from the most significant byte: 22 56
// 00 00 gives 0x5622, which is 22050.
uint32_t le32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The loudest 16-bit sample of a WAV's frames.
int peak(std::string_view wav) {
  // Frames are taken to start after the 44-byte canonical header and are read as signed 16-bit
  // little-endian samples. Bytes 00 80 give -32768, and widening to int before std::abs keeps that
  // value from overflowing.
  int loudest = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    const auto s =
        static_cast<int16_t>(static_cast<unsigned char>(wav[i]) | static_cast<unsigned char>(wav[i + 1]) << 8);
    loudest = std::max(loudest, std::abs(int{s}));
  }
  return loudest;
}

// Each expected song lists its metadata, a few instrument tiers and its stem count.
TEST_F(DemoLibrary, ScanFindsEverySongWithItsMetadata) {
  struct Want {
    std::string name, artist, album, genre, year;
    ChartFormat format;
    std::map<std::string, int32_t> some_difficulties;
    size_t stems;
  };
  const std::vector<Want> wants = {
      {"Neon Highway",
       "The Voltage Kids",
       "Night Drive",
       "Synthwave",
       "1986",
       ChartFormat::Chart,
       {{"guitar", 3}, {"keys", 3}},
       5},
      {"Gravel & Grace",
       "Copper Lantern",
       "Dust Roads",
       "Southern Rock",
       "1974",
       ChartFormat::Midi,
       {{"guitar", 5}},
       5},
      {"Static Bloom", "Paper Tigers Club", "Static Bloom", "Pop Punk", "2004", ChartFormat::Chart, {{"drums", 5}}, 3},
      {"Glass Cathedral", "Hollow Crown", "Ashes of Kings", "Metal", "1995", ChartFormat::Chart, {{"guitar", 6}}, 4},
      {"Midnight Arcade", "Pixel Saints", "Insert Coin", "Electronic", "2019", ChartFormat::Midi, {{"vocals", -1}}, 4},
      {"Harbor Nights", "The Lanterns", "Low Tide", "Indie Rock", "2011", ChartFormat::Chart, {{"bass", 1}}, 3},
      {"Paper Satellites",
       "Harbor Lights",
       "Signal Fires",
       "Alternative",
       "2016",
       ChartFormat::Sng,
       {{"vocals", 4}},
       4},
      // Package ranks become tiers: guitar 380 is tier 5, drum 400 is drums tier 5.
      {"Rust Belt Anthem",
       "Iron Orchard",
       "Factory Floor",
       "Metal",
       "1991",
       ChartFormat::Con,
       {{"guitar", 5}, {"drums", 5}},
       4},
      {"Last Train Home",
       "The Late Arrivals",
       "Platform Nine",
       "Blues",
       "1972",
       ChartFormat::Con,
       {{"guitar", 2}, {"bass", 1}},
       4},
  };
  // Comparing counts first means an extra or missing song fails even when every listed song
  // matches.
  ASSERT_EQ(songs_->size(), wants.size());
  for (const Want& want : wants) {
    SCOPED_TRACE(want.name);
    const Song& s = song(want.name);
    EXPECT_EQ(s.artist, want.artist);
    EXPECT_EQ(s.album, want.album);
    EXPECT_EQ(s.genre, want.genre);
    EXPECT_EQ(s.year, want.year);
    EXPECT_EQ(s.format, want.format);
    EXPECT_FALSE(s.charter.empty());
    // Every demo song is the same six-second clip.
    EXPECT_EQ(s.songLengthMs, 6000u);
    EXPECT_TRUE(s.hasAlbumArt);
    EXPECT_EQ(s.hash.size(), 32u);
    EXPECT_EQ(s.stems.size(), want.stems);
    // The source is the library folder exactly as passed to the scan.
    EXPECT_EQ(s.source, library().string());
    for (const auto& [instrument, tier] : want.some_difficulties)
      EXPECT_EQ(s.difficulties.at(instrument), tier) << instrument;
  }
  // Folder songs carry no art member; containers name theirs.
  EXPECT_EQ(song("Neon Highway").artPath, std::nullopt);
  EXPECT_EQ(song("Paper Satellites").artPath, "album.png");
  // Charter markup is kept verbatim, colour tags included.
  EXPECT_EQ(song("Gravel & Grace").charter, "<color=#e69a47>Sparks</color>");
  const Song& rust = song("Rust Belt Anthem");
  const Song& train = song("Last Train Home");
  // Both package songs come from one file and share its path; their ids differ by the entry key
  // after "|".
  EXPECT_EQ(rust.path, train.path);
  EXPECT_EQ(rust.id, rust.path + "|brevanta_demo1");
  EXPECT_EQ(train.id, train.path + "|brevanta_demo2");
  EXPECT_EQ(rust.artPath, "demo1_keep.png_xbox");
  EXPECT_EQ(rust.charter, "Brevanta Demo");
  EXPECT_EQ(rust.icon, "rb3");
  EXPECT_NE(rust.hash, train.hash);
}

// Each folder stem is decoded to WAV and checked for length and loudness.
TEST_F(DemoLibrary, StemsAreRealAudio) {
  // Every folder stem decodes to the clip's six seconds of sound.
  for (const char* stem : {"song.ogg", "guitar.ogg", "bass.ogg", "drums.ogg", "keys.ogg"}) {
    SCOPED_TRACE(stem);
    const auto ogg = read_whole_file(library() / "The Voltage Kids - Neon Highway" / stem);
    ASSERT_TRUE(ogg);
    const auto wav = render_excerpt_wav(*ogg, 0);
    ASSERT_TRUE(wav);
    // Bytes 40 to 43 hold the data size in the canonical header; four bytes per frame at 22050 Hz
    // turns it into seconds, so 529200 bytes give 6.0.
    EXPECT_NEAR(static_cast<double>(le32(*wav, 40)) / 4 / 22050, 6.0, 0.1);
    // A peak above 1000 rules out a stem that decodes to silence.
    EXPECT_GT(peak(*wav), 1000);
  }
}

TEST_F(DemoLibrary, PreviewAnswersForEveryKind) {
  const auto urls = [](const json::Document& answer) {
    std::vector<std::string> out;
    for (const auto& u : answer["urls"].GetArray()) out.emplace_back(u.GetString(), u.GetStringLength());
    return out;
  };
  const Song& folder = song("Neon Highway");
  const auto folder_answer = call("get_preview_audio", R"({"path":)" + quoted(folder.path) + R"(,"previewStartMs":0})");
  const auto folder_urls = urls(folder_answer);
  // One URL per stem of this song.
  EXPECT_EQ(folder_urls.size(), 5u);
  for (const auto& u : folder_urls) EXPECT_TRUE(unbase64_url(u, "data:audio/ogg;base64,").starts_with("OggS"));

  const Song& sng = song("Paper Satellites");
  const auto sng_answer = call("get_preview_audio", R"({"path":)" + quoted(sng.path) + R"(,"previewStartMs":1000})");
  EXPECT_EQ(urls(sng_answer).size(), 4u);
  // The start time is reported back rather than applied to the OGG stems.
  EXPECT_EQ(sng_answer["offsetMs"].GetUint64(), 1000u);
  for (const auto& u : urls(sng_answer)) EXPECT_TRUE(unbase64_url(u, "data:audio/ogg;base64,").starts_with("OggS"));

  // The package's multitrack MOGG is decoded and mixed down to a WAV.
  const Song& packaged = song("Last Train Home");
  const auto package_answer =
      call("get_preview_audio", R"({"path":)" + quoted(packaged.path) + R"(,"previewStartMs":2000})");
  ASSERT_EQ(urls(package_answer).size(), 1u);
  // The offset is zero because the WAV already begins at the requested point, as its four-second
  // length shows.
  EXPECT_EQ(package_answer["offsetMs"].GetUint64(), 0u);
  const std::string wav = unbase64_url(urls(package_answer)[0], "data:audio/wav;base64,");
  ASSERT_GT(wav.size(), 44u);
  // Bytes 24 to 27 of the canonical header hold the sample rate.
  EXPECT_EQ(le32(wav, 24), 22050u);
  EXPECT_NEAR(static_cast<double>(le32(wav, 40)) / 4 / 22050, 4.0, 0.1);  // 6 s of audio from 2 s on
  EXPECT_GT(peak(wav), 3000);
}

TEST_F(DemoLibrary, AlbumArtAnswersForEveryKind) {
  // Reads width and height from the IHDR chunk, big-endian at bytes 16 and 20 after the signature
  // and chunk header; short or non-PNG data yields {0, 0}, so the comparison fails.
  const auto png_size = [](const std::string& url) {
    const std::string png = unbase64_url(url, "data:image/png;base64,");
    if (png.size() < 24 || !png.starts_with("\x89PNG")) return std::pair<uint32_t, uint32_t>{0, 0};
    const auto be = [&](size_t at) {
      return static_cast<uint32_t>(
          static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
          static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    };
    return std::pair{be(16), be(20)};
  };
  for (const char* name : {"Neon Highway", "Paper Satellites", "Rust Belt Anthem", "Last Train Home"}) {
    SCOPED_TRACE(name);
    const Song& s = song(name);
    // Folder songs have no art member and send JSON null.
    const std::string art = s.artPath ? quoted(*s.artPath) : "null";
    const auto answer = call("get_album_art", R"({"path":)" + quoted(s.path) + R"(,"artPath":)" + art + "}");
    ASSERT_TRUE(answer.IsString());
    EXPECT_EQ(png_size(answer.GetString()), (std::pair<uint32_t, uint32_t>{256, 256}));
  }
}

TEST_F(DemoLibrary, ConfigLoadsThroughTheStrictReaders) {
  // Throws on a missing file or bad JSON, so each reader below only ever sees parsed text.
  const auto parsed = [](const char* file) {
    const auto text = read_whole_file(config() / file);
    if (!text) throw std::runtime_error(std::string("missing ") + file);
    auto doc = json::parse(*text);
    if (!doc) throw std::runtime_error(std::string("bad JSON in ") + file);
    return std::move(*doc);
  };
  const auto settings = read_settings(parsed(kSettingsFile));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->libraryPaths, std::vector<std::string>{library().string()});

  const auto cached = read_songs(parsed(kLibraryFile));
  ASSERT_TRUE(cached);
  // The saved library equals a fresh scan in both content and order.
  EXPECT_EQ(*cached, *songs_);

  const auto setlists = read_setlists(parsed(kSetlistsFile));
  ASSERT_TRUE(setlists);
  ASSERT_EQ(setlists->size(), 2u);
  const Setlist& by_hand = (*setlists)[0];
  EXPECT_FALSE(by_hand.rules);
  EXPECT_EQ(by_hand.songIds, (std::vector<std::string>{song("Neon Highway").id, song("Paper Satellites").id,
                                                       song("Last Train Home").id, song("Midnight Arcade").id}));
  // The rule set in the shape the pages' dialog saves, and the ids it selects.
  const Setlist& dynamic = (*setlists)[1];
  ASSERT_TRUE(dynamic.rules);
  const auto rules = json::parse(*dynamic.rules);
  ASSERT_TRUE(rules);
  for (const char* key : {"genres", "decades", "yearMin", "yearMax", "sources", "charters", "instrument", "diffMin",
                          "diffMax", "lengthMinSec", "lengthMaxSec", "limit"})
    EXPECT_TRUE(rules->HasMember(key)) << key;
  EXPECT_STREQ((*rules)["instrument"].GetString(), "guitar");
  // The matching songs in library order, as the pages store them.
  std::vector<std::string> in_order, names;
  // Walks the library in order and keeps the songs the setlist names; equality with the stored ids
  // shows they are in library order and that each stored id names a scanned song.
  for (const Song& s : *songs_) {
    if (std::find(dynamic.songIds.begin(), dynamic.songIds.end(), s.id) == dynamic.songIds.end()) continue;
    in_order.push_back(s.id);
    names.push_back(s.name);
  }
  EXPECT_EQ(dynamic.songIds, in_order);
  // Names are sorted so this membership check does not depend on scan order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Glass Cathedral", "Gravel & Grace", "Rust Belt Anthem", "Static Bloom"}));

  // And the app starts on them.
  const LoadedState loaded = load_state(config());
  // Loading at start-up gives back exactly what the strict readers return.
  EXPECT_EQ(loaded.settings, *settings);
  EXPECT_EQ(loaded.setlists, *setlists);
  EXPECT_EQ(loaded.library.size(), songs_->size());
}

// Renders a 64 by 32 cover, encodes it as an Xbox texture, decodes it again and compares each
// channel byte.
TEST(DemoTexture, DecodesCloseToTheImage) {
  const std::vector<uint8_t> rgba = demo::render_cover({{200, 30, 40}, {20, 90, 220}, {250, 240, 60}, 3}, 64, 32);
  const auto pixels = decode_texture(demo::encode_png_xbox(rgba, 64, 32));
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, 64u);
  ASSERT_EQ(pixels->height, 32u);
  ASSERT_EQ(pixels->rgba.size(), rgba.size());
  // Each block is drawn from two end colours: flat areas come back almost
  // exact, and only blocks where three colours meet lose much.
  long total = 0;
  size_t far_off = 0;
  for (size_t i = 0; i < rgba.size(); ++i) {
    const int error = std::abs(int{rgba[i]} - int{pixels->rgba[i]});
    total += error;
    far_off += error > 16 ? 1 : 0;
  }
  // Mean error must stay under 4 per byte, and fewer than one byte in twenty may be off by more
  // than 16.
  EXPECT_LT(static_cast<double>(total) / static_cast<double>(rgba.size()), 4.0);
  EXPECT_LT(far_off, rgba.size() / 20);
}

// A usable runtime folder gets a new subfolder readable only by its owner.
TEST(DemoRoot, PrivateFolderUnderTheRuntimeDirOrTmp) {
  test::TempDir runtime;
  const auto inside = demo::create_demo_root(runtime.path().string());
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside.value().parent_path(), runtime.path());
  EXPECT_EQ(fs::status(inside.value()).permissions() & fs::perms::all, fs::perms::owner_all);

  // An absent value, a relative path and a folder that does not exist all fall back to /tmp.
  for (const std::optional<std::string>& unusable :
       {std::optional<std::string>{}, std::optional<std::string>{"relative"},
        std::optional<std::string>{(runtime.path() / "missing").string()}}) {
    const auto fallback = demo::create_demo_root(unusable);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback.value().parent_path(), fs::path("/tmp"));
    // The fallback lands outside any TempDir, so it is removed here.
    fs::remove(fallback.value());
  }
}

}  // namespace
