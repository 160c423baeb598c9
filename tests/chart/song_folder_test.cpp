/*
 * Tests read_song_folder, which turns one folder on disk into a Song record. The chart file,
 * matched by lower-cased name, decides the format and the MD5 and SHA-1 hashes. Audio files
 * directly in the folder give the sorted stem names, and an album image sets hasAlbumArt. Size and
 * modified time come only from regular files at the top level, and metadata comes from song.ini,
 * then the chart's [Song] section, then the folder name. Each test builds its folder in a fresh
 * TempDir, except the last, which reads shared fixture folders.
 */
#include "chart/song_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/digest.hpp"
#include "core/files.hpp"
#include "support/files.hpp"
#include "support/shared_fixtures.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
namespace fs = std::filesystem;

namespace {

// Sets both the access and the modification time to `seconds`. AT_SYMLINK_NOFOLLOW gives a symlink
// its own time rather than its target's, which the link case below needs. A failing ASSERT here
// only returns from this helper.
void set_mtime(const fs::path& p, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// Each file holds its own name, so a hash tells which file was read.
fs::path folder_with(const test::TempDir& tmp, const std::string& folder, const std::vector<std::string>& files) {
  const fs::path dir = tmp.path() / folder;
  fs::create_directories(dir);
  for (const auto& f : files) test::write_file(dir / f, f);
  return dir;
}

// Builds little-endian UTF-16 from ASCII: two marker bytes, then each char followed by a zero
// byte, so "ab" becomes six bytes.
std::string utf16le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += {c, '\0'};
  return out;
}

}  // namespace

TEST(SongFolder, FilesByLowerCasedName) {
  // One folder per case. `hashed` names the file whose content, its own name, should be hashed, or
  // is empty when no chart is expected. `stems` is the expected sorted list with no repeats.
  struct Case {
    std::vector<std::string> files;
    ChartFormat format;
    std::string hashed;
    std::vector<std::string> stems;
    bool art;
  } cases[] = {
      {{"NOTES.CHART", "Song.ini"}, ChartFormat::Chart, "NOTES.CHART", {}, false},
      {{"notes.mid", "notes.chart"}, ChartFormat::Chart, "notes.chart", {}, false},
      {{"notes.midi"}, ChartFormat::Midi, "notes.midi", {}, false},
      {{"Notes.Mid", "album.JPG"}, ChartFormat::Midi, "Notes.Mid", {}, true},
      {{"cover.jpg", "album.gif", "album.png.bak"}, ChartFormat::None, "", {}, false},
      {{"album.webp", "album.jpeg"}, ChartFormat::None, "", {}, true},
      {{"Guitar.OGG", "guitar.aac", "lead.ogg", "guitar.old.ogg", ".ogg", "guitar", "song.ogg", "song.opus",
        "drums_1.flac", "vocals_2.m4a", "crowd.wav", "preview.mp3", "keys.opus", "drums_5.ogg"},
       ChartFormat::None,
       "",
       {"crowd", "drums_1", "guitar", "keys", "preview", "song", "vocals_2"},
       false},
      {{"\xE2\x84\xAA"
        "eys.ogg",
        "bass.\xC3\x96GG"},
       ChartFormat::None,
       "",
       {"keys"},
       false},  // Kelvin sign lowers to k
  };
  // Names match whatever their case, and notes.chart wins over notes.mid. A folder with album.webp
  // and album.jpeg has art, while cover.jpg, album.gif and album.png.bak give none. Guitar.OGG and
  // guitar.aac make one "guitar", song.ogg and song.opus one "song". lead.ogg, guitar.old.ogg, the
  // bare ".ogg", the extensionless "guitar" and drums_5.ogg make no stem. `n` numbers the case
  // folders case0, case1 and so on.
  int n = 0;
  for (const auto& c : cases) {
    test::TempDir tmp;
    const fs::path dir = folder_with(tmp, "case" + std::to_string(n++), c.files);
    const Song s = read_song_folder(dir, "/lib");
    SCOPED_TRACE(c.files.front());
    EXPECT_EQ(s.format, c.format);
    // With no chart both hashes are empty strings, not hashes of empty input.
    EXPECT_EQ(s.hash, c.hashed.empty() ? "" : md5_hex(c.hashed));
    EXPECT_EQ(s.hashSha1, c.hashed.empty() ? "" : sha1_hex(c.hashed));
    EXPECT_EQ(s.stems, c.stems);
    EXPECT_EQ(s.hasAlbumArt, c.art);
    // id and path are both the folder path as given, and source is the second argument unchanged.
    // A plain folder is not packed and has no artPath.
    EXPECT_EQ(s.id, dir.string());
    EXPECT_EQ(s.path, dir.string());
    EXPECT_EQ(s.source, "/lib");
    EXPECT_FALSE(s.packed);
    EXPECT_FALSE(s.artPath);
  }
}

TEST(SongFolder, OnlyRegularFilesDirectlyInTheFolderCount) {
  test::TempDir tmp;
  const fs::path dir = tmp.path() / "Artist - Title";
  test::write_file(dir / "song.ini", "name = N\nartist = A\n");  // 20 bytes
  test::write_file(dir / "extra.bin", std::string(1000, 'x'));
  // Files one level down do not count: the chart, stem and image in sub/ are ignored.
  test::write_file(dir / "sub" / "notes.chart", "[Song]");
  test::write_file(dir / "sub" / "guitar.ogg", "g");
  test::write_file(dir / "sub" / "album.png", "p");
  test::write_file(tmp.path() / "outside.chart", std::string(5000, 'c'));
  // Three symlinks in the folder point at a 5000-byte chart outside it. Being links, not regular
  // files, none of them may count as chart, stem, art or size.
  fs::create_symlink(tmp.path() / "outside.chart", dir / "notes.chart");
  fs::create_symlink(tmp.path() / "outside.chart", dir / "drums.ogg");
  fs::create_symlink(tmp.path() / "outside.chart", dir / "album.jpg");
  set_mtime(dir / "song.ini", 1'600'000'000);
  set_mtime(dir / "extra.bin", 1'700'000'000);
  set_mtime(dir / "sub" / "notes.chart", 1'800'000'000);
  set_mtime(dir / "notes.chart", 1'900'000'000);  // the link itself

  const Song s = read_song_folder(dir, "/lib");
  // 20 bytes of song.ini plus 1000 of extra.bin; the subfolder files and the 5000-byte link target
  // are left out.
  EXPECT_EQ(s.sizeBytes, 1020u);
  // This is the newer of the two counted files. The later times on sub/notes.chart and on the link
  // itself are ignored.
  EXPECT_EQ(s.modified, 1'700'000'000u);
  EXPECT_EQ(s.format, ChartFormat::None);
  EXPECT_TRUE(s.hash.empty());
  EXPECT_TRUE(s.stems.empty());
  EXPECT_FALSE(s.hasAlbumArt);
  // song.ini is still read when no chart is found.
  EXPECT_EQ(s.name, "N");
}

TEST(SongFolder, ChartSectionFillsWhatSongIniLeaves) {
  struct Case {
    std::string ini;  // "-" for no song.ini
    std::string chart;
    std::string name, artist, album;
  } cases[] = {
      {"artist = A", "[Song]\n{\n  Name = \"Foo\"\n  Album = \"Al\"\n}", "Foo", "A", "Al"},
      {"name = N\nartist = A", "[Song]\n{\n  Name = \"Foo\"\n  Album = \"Al\"\n}", "N", "A", ""},
      {"name = N", "[Song]\nArtist = \"Ch\"\nAlbum = \"Al\"", "N", "Ch", "Al"},
      {"-", "[Song]\nName = \"Foo\"\nArtist = \"Bar\"", "Foo", "Bar", ""},
      {"-", "[SyncTrack]\n0 = B 120000", "My Folder", "", ""},
      {"name =\ntitle = Foo", "", "My Folder", "", ""},  // the empty name decides, then the folder name
      {"-", utf16le("[Song]\nName=X"), "X", "", ""},
  };
  // The first and third cases show the [Song] section filling what song.ini leaves empty. In the
  // second, song.ini gives name and artist, and the chart's album is not taken even though
  // song.ini has none. Keys outside braces are read too. A chart without [Song] falls back to the
  // folder name, and the UTF-16 chart is decoded.
  for (const auto& c : cases) {
    test::TempDir tmp;
    const fs::path dir = tmp.path() / "My Folder";
    if (c.ini != "-") test::write_file(dir / "song.ini", c.ini);
    test::write_file(dir / "notes.chart", c.chart);
    const Song s = read_song_folder(dir, "");
    SCOPED_TRACE(c.ini + " | " + c.chart);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.artist, c.artist);
    EXPECT_EQ(s.album, c.album);
    // The hash covers the chart's raw bytes, also for the UTF-16 file and for a chart without
    // [Song].
    EXPECT_EQ(s.hash, md5_hex(c.chart));
  }
}

TEST(SongFolder, LargeChartIsHashedWhole) {
  test::TempDir tmp;
  const fs::path dir = tmp.path() / "big";
  std::string chart = "[Song]\n{\n  Name = \"Big\"\n}\n";
  // (5u << 19) + 3 is 2,621,443 bytes. The loop stops once the text passes that, so the chart is
  // over 2.5 MiB and both hashes must still cover every byte.
  for (size_t i = 0; chart.size() < (5u << 19) + 3; ++i) chart += std::to_string(i) + " = N 0 0\n";
  test::write_file(dir / "notes.chart", chart);
  const Song s = read_song_folder(dir, "");
  EXPECT_EQ(s.name, "Big");
  EXPECT_EQ(s.hash, md5_hex(chart));
  EXPECT_EQ(s.hashSha1, sha1_hex(chart));
}

TEST(SongFolder, EmptyOrMissingFolder) {
  test::TempDir tmp;
  fs::create_directories(tmp.path() / "Empty Song");
  // A trailing slash, a trailing "/." and a folder that does not exist all still yield the
  // folder's own name. path keeps the string exactly as passed.
  for (const fs::path& p : {tmp.path() / "Empty Song", tmp.path() / "Empty Song/", tmp.path() / "Empty Song/.",
                            tmp.path() / "missing" / "Empty Song"}) {
    const Song s = read_song_folder(p, "src");
    SCOPED_TRACE(p.string());
    EXPECT_EQ(s.name, "Empty Song");
    EXPECT_EQ(s.path, p.string());
    // An empty or missing folder gives zero size and time and no chart, not an error.
    EXPECT_EQ(s.format, ChartFormat::None);
    EXPECT_EQ(s.sizeBytes, 0u);
    EXPECT_EQ(s.modified, 0u);
    EXPECT_TRUE(s.hash.empty());
    EXPECT_TRUE(s.hashSha1.empty());
  }
  // Path bytes that are not UTF-8 become U+FFFD in the record.
  const fs::path odd = tmp.path() / "Caf\xE9";
  fs::create_directories(odd);
  const Song s = read_song_folder(odd, "");
  EXPECT_EQ(s.name, "Caf\xEF\xBF\xBD");
  // Only the end is compared, since the temp root differs per run.
  EXPECT_TRUE(s.path.ends_with("/Caf\xEF\xBF\xBD"));
}

TEST(SongFolder, RealSongFolders) {
  const fs::path root = fs::path(BREVANTA_SHARED_FIXTURES) / "songfolders";
  REQUIRE_SHARED_FIXTURE(root);
  struct Case {
    std::string folder, name, artist, charter, chart_file;
    ChartFormat format;
    std::vector<std::string> stems;
    bool art;
  } cases[] = {
      {"Nero - CPS",
       "Child Protective Services",
       "Nero's Day at Disneyland",
       "donnaken15",
       "notes.chart",
       ChartFormat::Chart,
       {"song"},
       true},
      {"Anode - Oid STD", "Oid STD", "Anode", "donnaken15", "notes.chart", ChartFormat::Chart, {}, false},
      {"Venetian Snares - Mouth",
       "Mouth",
       "Venetian Snares",
       "donnaken15",
       "notes.chart",
       ChartFormat::Chart,
       {},
       true},
      {"drumtest", "Drum Test Song", "Heka", "", "notes.mid", ChartFormat::Midi, {"guitar"}, false},
      {"AFX - 23 lush acid", "23 lush acid", "AFX", "donnaken15", "notes.chart", ChartFormat::Chart, {"song"}, false},
  };
  for (const auto& c : cases) {
    const fs::path dir = root / c.folder;
    const Song s = read_song_folder(dir, root.string());
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.artist, c.artist);
    EXPECT_EQ(s.charter, c.charter);
    EXPECT_EQ(s.format, c.format);
    EXPECT_EQ(s.stems, c.stems);
    EXPECT_EQ(s.hasAlbumArt, c.art);
    const auto chart = read_whole_file(dir / c.chart_file);
    ASSERT_TRUE(chart);
    EXPECT_EQ(s.hash, md5_hex(*chart));
    EXPECT_EQ(s.hashSha1, sha1_hex(*chart));
    // The expected size sums file_size over the regular-file entries directly in the folder.
    uint64_t size = 0;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) size += e.file_size();
    EXPECT_EQ(s.sizeBytes, size);
    // The exact time is not checked, only that one was found.
    EXPECT_GT(s.modified, 0u);
  }
  const Song mouth = read_song_folder(root / "Venetian Snares - Mouth", "");
  EXPECT_EQ(mouth.previewStartMs, 0u);  // preview_start_time = -1 is no unsigned number
  EXPECT_EQ(mouth.songLengthMs, 470290u);
  // at() throws if there is no guitar entry, which fails the test.
  EXPECT_EQ(mouth.difficulties.at("guitar"), 12);
  EXPECT_EQ(read_song_folder(root / "AFX - 23 lush acid", "").icon, "aphex");
}
