/*
 * Checks how read_package_songs_from_bytes and read_package_songs turn an STFS package that holds
 * a songs.dta into Song records. Most cases build the package in memory with build_song_package or
 * build_stfs, then parse it with a fixed path, modification time and library root, so every
 * expected field can be written out in full. The cases cover entry fields and their fallbacks,
 * difficulty tiers from ranks and vocal parts, the charter line, the choice of album art and hash,
 * text encodings, and files on disk that are or are not packages. Real songs.dta files from the
 * shared fixtures check the same parsing on real data.
 */
#include "stfs/package_songs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/digest.hpp"
#include "core/files.hpp"
#include "support/shared_fixtures.hpp"
#include "support/stfs_builder.hpp"

using namespace brevanta;
using fixtures::build_song_package;
using fixtures::build_stfs;
using fixtures::StfsMember;

namespace {

// Every in-memory case parses under this path, so each song id is this path, a "|" and the entry's
// key, such as "/lib/pack_con|mysong".
constexpr std::string_view kPath = "/lib/pack_con";

std::vector<Song> songs_of(const std::string& package) {
  // The 1234 becomes each song's modified time and "/lib" its source, as
  // EverySongFieldFromTheEntry expects.
  return read_package_songs_from_bytes(kPath, package, 1234, "/lib");
}

// Songs of a package holding one entry "(k BODY)" and the given members.
std::vector<Song> songs_of_entry(const std::string& body, std::vector<StfsMember> members = {}) {
  // The key is always "k", so every song from this helper has the id "/lib/pack_con|k", which the
  // hash fallbacks below rely on.
  return songs_of(build_song_package("(k " + body + ")", std::move(members)));
}

// Makes a unique directory under the system temp directory and removes it, with all its contents,
// when the test ends; the error_code overload keeps the destructor from throwing.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable buffer; pattern.data()
    // gives one, and the result is copied into path.
    std::string pattern = (std::filesystem::temp_directory_path() / "stfs-songs-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary stream is closed, and so flushed, at the end of this statement, before any
  // reader opens the file.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(PackageSongs, EverySongFieldFromTheEntry) {
  // The charter comes from the first "Song authored by" line: surrounding spaces and the CR are
  // trimmed, while inner spaces and markup are kept, and every song in the package gets it.
  const std::string dta = R"(;Created using a tool
;Song authored by   Alice and <b>Bob</b>  )"
                          "\r\n"
                          R"(
(mysong
  (name "My Song")
  (artist "The Band")
  (album_name "First Album")
  (genre new_wave)
  (year_released 1987)
  (year 2001)
  (song_length 215000)
  (preview 1000 31000)
  (game_origin ugc_plus)
  (song (name "songs/mysong/mysong") (vocal_parts 3))
  (rank (drum 124) (guitar 0) (band 300) (vocals 360)))
(other (song (name songs\other\other)))
)";
  const std::string midi = "MThd\0\0\0\6 chart bytes";
  // mysong.mid is found from the base name of the song's "songs/mysong/mysong", and its bytes give
  // the hash; both textures match that base name, and the _keep one wins.
  const std::string package = build_song_package(dta, {
                                                          {.name = "songs", .directory = true},
                                                          {.name = "MySong_Keep.PNG_XBOX", .data = "art1"},
                                                          {.name = "mysong.png_xbox", .data = "art2"},
                                                          {.name = "mysong.mid", .data = midi},
                                                      });
  const auto songs = songs_of(package);
  ASSERT_EQ(songs.size(), 2u);

  Song first = new_song(std::string(kPath), "/lib");
  first.id = "/lib/pack_con|mysong";
  first.hash = md5_hex(midi);
  first.name = "My Song";
  first.artist = "The Band";
  first.album = "First Album";
  // The genre symbol is turned into words: new_wave becomes "New Wave", just as hip-hop_rap
  // becomes "Hip Hop Rap" in FieldFallbacks.
  first.genre = "New Wave";
  // year_released is taken over the plain year field (2001).
  first.year = "1987";
  first.charter = "Alice and <b>Bob</b>";
  first.songLengthMs = 215000;
  // Drum rank 124 gives tier 1 and vocals rank 360 gives tier 5; the three vocal parts add
  // vocals_harm at the vocals tier. Guitar 0 and band give no entry.
  first.difficulties = {{"drums", 1}, {"vocals", 5}, {"vocals_harm", 5}};
  first.format = ChartFormat::Con;
  first.packed = true;
  first.hasAlbumArt = true;
  first.artPath = "mysong_keep.png_xbox";  // as built from the base name, not as stored
  first.stems = {"drums", "vocals", "vocals_harm"};
  first.sizeBytes = package.size();
  first.modified = 1234;
  // The icon is the game_origin value as written.
  first.icon = "ugc_plus";
  EXPECT_EQ(songs[0], first);

  Song second = new_song(std::string(kPath), "/lib");
  second.id = "/lib/pack_con|other";
  second.hash = md5_hex("/lib/pack_con|other");  // no other.mid
  // The entry has no name field, so the key stands in as the name.
  second.name = "other";
  second.charter = first.charter;
  second.format = ChartFormat::Con;
  second.packed = true;
  // The second entry has no base name of its own, yet it still gets art, because the package holds
  // a texture.
  second.hasAlbumArt = true;
  second.artPath = "MySong_Keep.PNG_XBOX";  // the package's first texture, as stored
  second.sizeBytes = package.size();
  second.modified = 1234;
  EXPECT_EQ(songs[1], second);
}

TEST(PackageSongs, DifficultiesFromRanksAndVocalParts) {
  using Tiers = std::map<std::string, int32_t>;
  // Each body goes into the single entry "k"; tiers lists the whole expected difficulties map.
  struct Case {
    std::string body;
    Tiers tiers;
  } cases[] = {
      {"(rank (drum 124) (guitar 0) (band 300))", {{"drums", 1}}},
      {"(rank (drum 448))", {{"drums", 6}}},
      {"(rank (bass 228))", {{"bass", 3}}},
      {"(rank (drums 100))", {{"drums", 1}}},
      {"(rank (drum 448) (drums 124))", {{"drums", 1}}},  // the later element wins
      {"(rank (real_guitar 442) (real_bass 208) (keys 152) (real_keys 385))",
       {{"keys", 1}, {"real_bass", 2}, {"real_guitar", 6}, {"real_keys", 5}}},
      {"(rank (guitar x) (bass (1)) (keys) ((vocals) 200) real_guitar (GUITAR 300) (drum 1.5))", {}},
      {"(RANK (guitar 300))", {{"guitar", 4}}},  // field keys ignore case, rank keys do not
      {"(rank (vocals 360)) (song (vocal_parts 3))", {{"vocals", 5}, {"vocals_harm", 5}}},
      {"(song (vocal_parts 2))", {{"vocals_harm", 1}}},
      {"(song (vocal_parts 1))", {}},
      {"(vocal_parts 2)", {{"vocals_harm", 1}}},
      {"(song (vocal_parts 1)) (vocal_parts 3)", {}},
      {"(song (vocal_parts (2))) (vocal_parts 3)", {{"vocals_harm", 1}}},
      {"(rank (vocals 0)) (vocal_parts +2)", {{"vocals_harm", 1}}},
      {"(vocal_parts two)", {}},
  };
  // The cases show these rules: "drum" and "drums" both give drums, and the later element wins.
  // Non-integer values, bare symbols and lists as keys are dropped. Rank keys are case-sensitive.
  // vocal_parts of 2 or more adds vocals_harm at the vocals tier, or at 1 when there is no vocals
  // tier. An integer vocal_parts inside song beats the top-level one.
  for (const auto& c : cases) {
    const auto songs = songs_of_entry(c.body);
    ASSERT_EQ(songs.size(), 1u) << c.body;
    EXPECT_EQ(songs[0].difficulties, c.tiers) << c.body;
    // stems must equal the keys of difficulties in map order, which is alphabetical, so a stem
    // never exists without a tier.
    std::vector<std::string> stems;
    for (const auto& [name, tier] : c.tiers) stems.push_back(name);
    EXPECT_EQ(songs[0].stems, stems) << c.body;
  }
}

TEST(PackageSongs, FieldFallbacks) {
  struct Case {
    std::string dta;
    std::string id, name, year, genre;
    uint64_t length;
  } cases[] = {
      {"(k (artist A))", "/lib/pack_con|k", "k", "", "", 0},
      {"(k (name) (year 1999))", "/lib/pack_con|k", "k", "1999", "", 0},
      {"(k (year_released (x)) (year 1999))", "/lib/pack_con|k", "k", "1999", "", 0},  // no text: next key
      {"(k (song_length +5) (genre hip-hop_rap))", "/lib/pack_con|k", "k", "", "Hip Hop Rap", 5},
      {"(k (song_length 1.5))", "/lib/pack_con|k", "k", "", "", 0},
      {"(k (song_length \" 42 \"))", "/lib/pack_con|k", "k", "", "", 42},
      {"((x) (name N))", "/lib/pack_con|", "N", "", "", 0},
      {"(\"quoted key\" (name N))", "/lib/pack_con|quoted key", "N", "", "", 0},
  };
  // A missing or empty name falls back to the key. A year_released without text falls to year.
  // song_length takes a signed or quoted integer with surrounding spaces trimmed, and 1.5 gives 0.
  // A key that is a list leaves nothing after the "|".
  for (const auto& c : cases) {
    const auto songs = songs_of(build_song_package(c.dta));
    ASSERT_EQ(songs.size(), 1u) << c.dta;
    EXPECT_EQ(songs[0].id, c.id) << c.dta;
    EXPECT_EQ(songs[0].name, c.name) << c.dta;
    EXPECT_EQ(songs[0].year, c.year) << c.dta;
    EXPECT_EQ(songs[0].genre, c.genre) << c.dta;
    EXPECT_EQ(songs[0].songLengthMs, c.length) << c.dta;
  }
}

TEST(PackageSongs, OnlyNonEmptyTopLevelListsAreSongs) {
  // Only non-empty top-level lists in (), [] or {} become songs. Atoms, strings, empty lists and a
  // stray ")" are skipped, so three songs remain here, the last one keyed by "c" from {c}.
  const auto songs = songs_of(build_song_package("atom () (a) [] ) (b (name B)) \"c\" {c}"));
  ASSERT_EQ(songs.size(), 3u);
  EXPECT_EQ(songs[0].id, "/lib/pack_con|a");
  EXPECT_EQ(songs[1].name, "B");
  EXPECT_EQ(songs[2].id, "/lib/pack_con|c");
}

TEST(PackageSongs, CharterLine) {
  struct Case {
    std::string dta, charter;
  } cases[] = {
      {"(a)\n;Song authored by Alice\n(b)", "Alice"},
      {"(a (author \"Song authored by Bob\"))", "Bob\"))"},  // rest of the line, wherever it is
      {";Song authored by Carol\r\n;Song authored by Dave\n(a)", "Carol"},
      {";Song authored by   \n(a)", ""},
      {";song authored by Eve\n(a)", ""},
      {"(a) ;Song authored by Fay", "Fay"},
  };
  // The first "Song authored by" anywhere, case-sensitive and even inside a string, supplies the
  // rest of its line, trimmed; an empty rest gives an empty charter.
  for (const auto& c : cases) {
    const auto songs = songs_of(build_song_package(c.dta));
    ASSERT_FALSE(songs.empty()) << c.dta;
    for (const auto& s : songs) EXPECT_EQ(s.charter, c.charter) << c.dta;
  }
}

TEST(PackageSongs, AlbumArtChoice) {
  const std::string with_base = "(song (name songs/mysong/mysong))";
  struct Case {
    const char* what;
    std::string body;
    std::vector<StfsMember> members;
    std::optional<std::string> art;
  } cases[] = {
      {"keep texture first",
       with_base,
       {{.name = "mysong.png_xbox"}, {.name = "mysong_keep.png_xbox"}},
       "mysong_keep.png_xbox"},
      {"name built from the base", with_base, {{.name = "MYSONG.png_xbox"}}, "mysong.png_xbox"},
      {"other song's texture",
       with_base,
       {{.name = "a.mid"}, {.name = "cover.PNG_XBOX"}, {.name = "b.png_xbox"}},
       "cover.PNG_XBOX"},
      {"no base name", "(name X)", {{.name = "mysong_keep.png_xbox"}, {.name = "x.png_xbox"}}, "mysong_keep.png_xbox"},
      {"bare suffix", "", {{.name = ".png_xbox"}}, ".png_xbox"},
      {"directories are not art",
       with_base,
       {{.name = "mysong.png_xbox", .directory = true}, {.name = "dir.png_xbox", .directory = true}},
       std::nullopt},
      {"none", with_base, {{.name = "mysong.mid"}, {.name = "png_xbox"}}, std::nullopt},
  };
  // Art is chosen in this order: <base>_keep.png_xbox, then <base>.png_xbox, both reported under
  // the lowercase name built from the base, and then the first non-directory member ending in
  // .png_xbox in any case, as stored. A name without the dot is not art.
  for (auto& c : cases) {
    const auto songs = songs_of_entry(c.body, c.members);
    ASSERT_EQ(songs.size(), 1u) << c.what;
    EXPECT_EQ(songs[0].hasAlbumArt, c.art.has_value()) << c.what;
    EXPECT_EQ(songs[0].artPath, c.art) << c.what;
  }
}

TEST(PackageSongs, HashOfTheMidiOrOfTheId) {
  // At 9000 bytes the MIDI fills three 4096-byte blocks, so the hash needs a read across several
  // blocks.
  const std::string midi(9000, 'm');
  struct Case {
    const char* what;
    std::string body;
    std::vector<StfsMember> members;
    std::string hash;
  } cases[] = {
      {"midi", "(song (name songs/x/x))", {{.name = "X.MID", .data = midi}}, md5_hex(midi)},
      {"backslashes", "(song (name \"songs\\x\\x\"))", {{.name = "x.mid", .data = midi}}, md5_hex(midi)},
      {"no base name", "(name x)", {{.name = "x.mid", .data = midi}}, md5_hex("/lib/pack_con|k")},
      {"missing midi", "(song (name songs/x/x))", {{.name = "y.mid", .data = midi}}, md5_hex("/lib/pack_con|k")},
      {"unreadable midi",
       "(song (name songs/x/x))",
       {{.name = "x.mid", .data = midi, .first_block = 900}},
       md5_hex("/lib/pack_con|k")},
      {"empty midi", "(song (name songs/x/x))", {{.name = "x.mid"}}, md5_hex("")},
  };
  // The MIDI is <base>.mid, matched ignoring case, where the base is the last part of song's name
  // after "/" or "\". With no base, no match or a failed read, the hash is the md5 of the id. An
  // empty MIDI still counts and gives md5 of "".
  for (auto& c : cases) {
    const auto songs = songs_of_entry(c.body, c.members);
    ASSERT_EQ(songs.size(), 1u) << c.what;
    EXPECT_EQ(songs[0].hash, c.hash) << c.what;
    EXPECT_EQ(songs[0].hash.size(), 32u);
  }
}

TEST(PackageSongs, NoSongsWithoutAReadableSongsDta) {
  // In turn: all-zero bytes are no package, there is no songs.dta, it is a directory, its blocks
  // lie outside the data, and the magic is wrong.
  EXPECT_TRUE(songs_of(std::string(60000, '\0')).empty());
  EXPECT_TRUE(songs_of(build_stfs({{.name = "notes.mid", .data = "x"}})).empty());
  EXPECT_TRUE(songs_of(build_stfs({{.name = "songs.dta", .directory = true}})).empty());
  EXPECT_TRUE(songs_of(build_stfs({{.name = "songs.dta", .data = "(a)", .first_block = 77}})).empty());
  EXPECT_TRUE(songs_of(build_stfs({{.name = "songs.dta", .data = "(a)"}}, {.magic = "PK\3\4"})).empty());
  EXPECT_EQ(
      songs_of(build_stfs({{.name = "songs/songs.dta", .data = "(a)"}, {.name = "SONGS.DTA", .data = "(b)"}})).at(0).id,
      "/lib/pack_con|b");  // the folder is not part of the name
}

TEST(PackageSongs, SongsDtaInAnyTextEncoding) {
  using namespace std::string_literals;
  // UTF-16LE behind a byte-order mark is decoded to UTF-8, and a songs.dta that is not valid UTF-8
  // is read as Latin-1, so the byte E9 becomes "é".
  const std::string utf16 = "\xFF\xFE(\0k\0 \0(\0n\0a\0m\0e\0 \0\xE9\0)\0)\0"s;
  EXPECT_EQ(songs_of(build_song_package(utf16)).at(0).name, "\xC3\xA9");
  EXPECT_EQ(songs_of(build_song_package("(k (name \"Caf\xE9\"))")).at(0).name, "Caf\xC3\xA9");  // Latin-1
}

TEST(PackageSongs, FromAFileOnDisk) {
  TempDir dir;
  const std::string package = build_song_package("(a (name A)) (b (name B))");
  // The byte FF makes the file name invalid UTF-8, so the reported path carries the replacement
  // character U+FFFD, encoded as EF BF BD.
  const auto path = dir.path / "pack\xFF_con";
  write_file(path, package);
  // This sets both the access and the modification time, so each song's modified value shows the
  // file's mtime in seconds.
  const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  const auto songs = read_package_songs(path, "/lib");
  ASSERT_EQ(songs.size(), 2u);
  const std::string text = dir.path.string() + "/pack\xEF\xBF\xBD_con";
  for (const auto& s : songs) {
    EXPECT_EQ(s.path, text);
    // The on-disk reader fills in the size from the file.
    EXPECT_EQ(s.sizeBytes, package.size());
    EXPECT_EQ(s.modified, 1600000000u);
    EXPECT_EQ(s.source, "/lib");
  }
  EXPECT_EQ(songs[0].id, text + "|a");
  EXPECT_EQ(songs[1].id, text + "|b");
}

TEST(PackageSongs, NothingFromFilesThatAreNoPackages) {
  TempDir dir;
  // Only the four magic bytes differ from a valid package, so the rejection comes from the magic
  // alone.
  write_file(dir.path / "zip_con", "PK\3\4" + build_song_package("(a)").substr(4));
  write_file(dir.path / "short", "CON");
  ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);  // must not block waiting for a writer
  for (const char* name : {"zip_con", "short", "fifo", "missing"})
    EXPECT_TRUE(read_package_songs(dir.path / name, "/lib").empty()) << name;
  // A directory is no package either.
  EXPECT_TRUE(read_package_songs(dir.path, "/lib").empty());
}

TEST(PackageSongs, RealSongsDtaFiles) {
  // The cases need the shared fixture directory, which REQUIRE_SHARED_FIXTURE checks.
  const std::filesystem::path dir = std::filesystem::path(BREVANTA_SHARED_FIXTURES) / "dta";
  REQUIRE_SHARED_FIXTURE(dir);
  struct Case {
    const char* file;
    size_t count;
    std::string id, name, artist;
    std::map<std::string, int32_t> tiers;
  } cases[] = {
      {"Pony Canyon - Boxxle.dta",
       1,
       "/lib/pack_con|boxxle",
       "Boxxle",
       "Pony Canyon",
       {{"bass", 1}, {"drums", 1}, {"guitar", 1}, {"vocals", 1}}},
      {"Family Force 5 - Replace Me.dta",
       1,
       "/lib/pack_con|replaceme",
       "Replace Me",
       "Family Force 5",
       {{"bass", 1}, {"drums", 1}, {"guitar", 1}, {"vocals", 1}}},
      {"Johnny Booth - Asymmetrical.dta",
       1,
       "/lib/pack_con|asym",
       "Asymmetrical",
       "Johnny Booth",
       {{"bass", 1}, {"drums", 1}, {"guitar", 1}, {"vocals", 1}}},
      {"Johnny Booth - Bury the Rose.dta",
       1,
       "/lib/pack_con|burytherose",
       "Bury the Rose",
       "Johnny Booth",
       {{"bass", 1}, {"drums", 1}, {"guitar", 1}, {"vocals", 1}}},
      {"rbcustoms-43-songs-latin1.dta",
       43,
       "/lib/pack_con|7748paintwar",
       "Paint War",
       "Dream Avenue",
       {{"bass", 1}, {"drums", 2}, {"guitar", 2}, {"keys", 2}, {"real_bass", 1}, {"real_guitar", 2}, {"real_keys", 2}}},
  };
  for (const auto& c : cases) {
    const auto dta = read_whole_file(dir / c.file);
    ASSERT_TRUE(dta) << c.file;
    const auto songs = songs_of(build_song_package(*dta));
    ASSERT_EQ(songs.size(), c.count) << c.file;
    EXPECT_EQ(songs[0].id, c.id);
    EXPECT_EQ(songs[0].name, c.name);
    EXPECT_EQ(songs[0].artist, c.artist);
    EXPECT_EQ(songs[0].difficulties, c.tiers) << c.file;
    // Each single-song fixture expects Metal, and the 43-song file expects its first song's genre
    // to turn into one run-together word.
    EXPECT_EQ(songs[0].genre, c.count == 1 ? "Metal" : "Popdanceelectronic");
  }
  // The 43-song file is parsed again to check more fields of its first song and the charter shared
  // by all.
  const auto songs = songs_of(build_song_package(*read_whole_file(dir / "rbcustoms-43-songs-latin1.dta")));
  const Song& paint_war = songs[0];
  EXPECT_EQ(paint_war.album, "Our Shared Universes");
  EXPECT_EQ(paint_war.year, "2018");
  EXPECT_EQ(paint_war.songLengthMs, 119205u);
  EXPECT_EQ(paint_war.icon, "ugc_plus");
  for (const auto& s : songs) EXPECT_EQ(s.charter, "Ruggy") << s.id;
  // South Park Theme: three vocal parts next to a vocals rank of 1.
  EXPECT_EQ(songs[1].difficulties.at("vocals_harm"), 1);
}
