/*
 * Tests install_download, which takes a downloaded file's bytes, its offered name, a library
 * folder and a source label, writes or unpacks it into a new entry under that folder and returns
 * the songs found there. Each test makes a fresh library inside its own temporary root through
 * Place, so anything that escapes the library shows up in a tree listing of the root. Archives are
 * built in memory by the support builders, and results are checked by comparing sorted tree
 * listings and song names. The cases cover detection by content, name collisions, hostile entry
 * paths, the unpack caps, over-long names, plain files and scanning an already unpacked folder.
 */
#include "online/install.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/archive_builders.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"
#include "support/stfs_builder.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::ArchiveType;
using test::file_item;
using test::folder_item;
using test::make_archive;
using test::symlink_item;
using test::TempDir;
using test::write_file;

namespace {

// Its song name is "Zipped", which the zip tests look for among the returned songs.
constexpr std::string_view kIni = "[song]\nname = Zipped\nartist = Band\n";

// Names below a folder, relative, sorted; links shown as "name -> target".
std::vector<std::string> tree(const std::filesystem::path& root) {
  // The default iterator options do not follow directory symlinks, so a link is listed once with
  // its target and is never descended into.
  std::vector<std::string> out;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    std::string name = std::filesystem::relative(it->path(), root).string();
    if (it->is_symlink())
      name += " -> " + std::filesystem::read_symlink(it->path()).string();
    else if (it->is_directory())
      name += "/";
    out.push_back(name);
  }
  // Sorted because directory iteration order is unspecified, so the expected lists can be written
  // in a fixed order.
  std::sort(out.begin(), out.end());
  return out;
}

// Keeps the order of the songs as returned; callers sort first where that order is not fixed.
std::vector<std::string> names_of(const std::vector<Song>& songs) {
  std::vector<std::string> out;
  for (const auto& s : songs) out.push_back(s.name);
  return out;
}

// The destination sits in its own folder, so escapes land beside it.
struct Place {
  TempDir root;
  // Members initialise in declaration order, so root exists before dest is formed from it.
  std::filesystem::path dest = root / "library";
  Place() { std::filesystem::create_directory(dest); }
};

// Default options except for an empty unpacker_path; the zip and 7z tests pass it, while the sng,
// package and plain-file tests keep the defaults.
ExtractOptions no_fallback() {
  ExtractOptions o;
  o.unpacker_path = "";
  return o;
}

}  // namespace

// A pre-existing "My Song" folder holding a user file forces the unpack into "My Song (2)" and
// must survive untouched.
TEST(InstallDownload, ZipUnpackedIntoAFreshFolder) {
  Place p;
  const std::string zip =
      make_archive(ArchiveType::Zip, {folder_item("Song/"), file_item("Song/song.ini", std::string(kIni)),
                                      file_item("Song/notes.chart", "[Song]\n{\n}\n"),
                                      file_item("Win\\song.ini", "[song]\nname = Backslashed\n"),
                                      file_item("empty/", ""), file_item("caf\xE9.txt", "latin-1 name")});
  write_file(p.dest / "My Song/keep.txt", "mine");

  auto songs = install_download(zip, "My Song.zip", p.dest, "/lib", no_fallback());
  ASSERT_TRUE(songs.ok()) << songs.error();
  // The backslash entry comes out as folder "Win", so a backslash acts as a separator; "empty/"
  // becomes an empty folder; the non-UTF-8 name appears byte for byte.
  EXPECT_EQ(tree(p.dest / "My Song (2)"), (std::vector<std::string>{"Song/", "Song/notes.chart", "Song/song.ini",
                                                                    "Win/", "Win/song.ini", "caf\xE9.txt", "empty/"}))
      << "names that are not UTF-8 are kept as bytes";
  // Two songs come back, one per song.ini, in an order the test does not rely on, so it sorts
  // them.
  auto found = names_of(songs.value());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Backslashed", "Zipped"}));
  for (const auto& s : songs.value()) EXPECT_EQ(s.source, "/lib");
  EXPECT_EQ(test::slurp(p.dest / "My Song/keep.txt"), "mine");

  // The first bytes decide, not the name.
  auto again = install_download(zip, "pack.rar", p.dest, "/lib", no_fallback());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(std::filesystem::exists(p.dest / "pack/Song/song.ini"));
  EXPECT_FALSE(std::filesystem::exists(p.dest / "pack.rar"));

  // Leading bytes that send the data to the zip reader, then 200 filler bytes; the reader fails
  // and the result carries the "Bad zip: " prefix.
  auto bad = install_download(std::string("PK\x03\x04", 4) + std::string(200, 'x'), "bad.zip", p.dest, "/lib");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().starts_with("Bad zip: ")) << bad.error();
}

// The install still succeeds: absolute paths, "..", backslash escapes, symlinks and every entry
// written through a symlink are dropped, while "a/../inside.txt" resolves to a top-level
// "inside.txt" with no leftover "a" folder.
TEST(InstallDownload, HostileZipEntriesStayInside) {
  Place p;
  // The outside folder exists, so the link to it would be live; its staying empty shows nothing
  // was written through it.
  std::filesystem::create_directory(p.root / "outside");
  const std::string outside = (p.root / "outside").string();
  const std::string zip = make_archive(
      ArchiveType::Zip,
      {file_item("/abs.txt", "absolute"), file_item("../escape.txt", "up"), file_item("a/../../escape2.txt", "up"),
       file_item("..\\escape3.txt", "up"), file_item("a/../inside.txt", "resolved inside"),
       symlink_item("link", outside), file_item("link/through.txt", "through the link"), symlink_item("dirlink", ".."),
       file_item("dirlink/library/planted.txt", "planted"), file_item("Song/song.ini", std::string(kIni))});

  auto songs = install_download(zip, "evil.zip", p.dest, "/lib", no_fallback());
  ASSERT_TRUE(songs.ok()) << songs.error();
  EXPECT_EQ(names_of(songs.value()), std::vector<std::string>{"Zipped"});
  // Listing the whole root, not just the library, catches anything written beside the library.
  EXPECT_EQ(tree(p.root.path()),
            (std::vector<std::string>{"library/", "library/evil/", "library/evil/Song/", "library/evil/Song/song.ini",
                                      "library/evil/inside.txt", "outside/"}));
  EXPECT_EQ(test::slurp(p.dest / "evil/inside.txt"), "resolved inside");
}

// Two 3 MiB zero files make 6 MiB of output from a small archive; each cap is tried in turn and
// the archive then passes when the caps allow exactly 6 MiB and 2 entries.
TEST(InstallDownload, CapsStopArchiveBombs) {
  Place p;
  write_file(p.dest / "Bomb/mine.txt", "user file");
  const std::string zeros(3 << 20, '\0');
  const std::string bomb = make_archive(ArchiveType::Zip, {file_item("a.bin", zeros), file_item("b.bin", zeros)});
  // Checks the builder really compressed, so it is the unpack caps, not the download size, that
  // stop it.
  ASSERT_LT(bomb.size(), 100000u) << "compresses a lot";

  ExtractOptions capped = no_fallback();
  capped.limits = UnpackLimits{.max_total_bytes = 4 << 20, .max_entries = 100, .keep_free_bytes = 0};
  auto stopped = install_download(bomb, "Bomb.zip", p.dest, "/lib", capped);
  ASSERT_FALSE(stopped.ok());
  // 6 MiB exceeds the 4 MiB cap, and the message states the cap in MiB.
  EXPECT_EQ(stopped.error(), "Stopped unpacking: the archive expands to more than 4 MiB.");
  // The failed unpack went into a new folder beside "Bomb"; that folder is removed and the user's
  // "Bomb/mine.txt" stays.
  EXPECT_EQ(tree(p.dest), (std::vector<std::string>{"Bomb/", "Bomb/mine.txt"})) << "only our own folder is removed";

  capped.limits = UnpackLimits{.max_total_bytes = 1 << 30, .max_entries = 1, .keep_free_bytes = 0};
  auto many = install_download(bomb, "Bomb.zip", p.dest, "/lib", capped);
  ASSERT_FALSE(many.ok());
  EXPECT_EQ(many.error(), "Stopped unpacking: the archive holds more than 1 entries.");

  // Half of UINT64_MAX is more free space than any disk reports, so the free-space check fails
  // before anything lands.
  capped.limits = UnpackLimits{.max_total_bytes = 1 << 30, .max_entries = 100, .keep_free_bytes = UINT64_MAX / 2};
  auto full = install_download(bomb, "Bomb.zip", p.dest, "/lib", capped);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), kDiskNearlyFullMessage);
  EXPECT_EQ(tree(p.dest), (std::vector<std::string>{"Bomb/", "Bomb/mine.txt"}));

  // The same archive within the caps.
  capped.limits = UnpackLimits{.max_total_bytes = 6 << 20, .max_entries = 2, .keep_free_bytes = 0};
  EXPECT_TRUE(install_download(bomb, "Bomb.zip", p.dest, "/lib", capped).ok());
  // "Bomb (2)" is free again because each failed attempt removed its own folder.
  EXPECT_EQ(std::filesystem::file_size(p.dest / "Bomb (2)/b.bin"), zeros.size());

  // An argument of 1000 gives a 4 GiB cap and an argument of 1 << 30 gives 32 GiB.
  const UnpackLimits d = default_unpack_limits(1000);
  EXPECT_EQ(d.max_total_bytes, uint64_t{4} << 30);
  EXPECT_EQ(default_unpack_limits(uint64_t{1} << 30).max_total_bytes, uint64_t{32} << 30);
}

// The content decides the type even when the offered name ends in ".zip": the sng package is
// written as "Packed Song.sng", and a second copy becomes "Packed Song (2).sng".
TEST(InstallDownload, SngPackagesAndPlainFiles) {
  Place p;
  const std::array<uint8_t, 16> mask = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::string sng = test::pack_sng({mask, {{"name", "Packed"}}, {{"notes.chart", "[Song]\n{\n}\n"}}});
  auto first = install_download(sng, "Packed Song.zip", p.dest, "/lib");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(names_of(first.value()), std::vector<std::string>{"Packed"});
  EXPECT_EQ(first.value()[0].path, (p.dest / "Packed Song.sng").string());
  auto second = install_download(sng, "Packed Song.zip", p.dest, "/lib");
  ASSERT_EQ(second.value().size(), 1u);
  EXPECT_EQ(second.value()[0].path, (p.dest / "Packed Song (2).sng").string());

  // The package is recognised by content, its song read from the embedded text, and it is written
  // under the offered stem "mysong_con".
  const std::string package = fixtures::build_song_package(
      "(mysong (name \"Pkg Song\") (artist \"A\") (song (name \"songs/mysong/mysong\")))\n");
  auto pkg = install_download(package, "mysong_con.bin", p.dest, "/lib");
  ASSERT_TRUE(pkg.ok()) << pkg.error();
  EXPECT_EQ(names_of(pkg.value()), std::vector<std::string>{"Pkg Song"});
  EXPECT_TRUE(std::filesystem::is_regular_file(p.dest / "mysong_con")) << "written without extension";

  // Three bytes that match no known format still install: no songs, but the file is kept in a
  // folder named after it, with '?' replaced by '_' in both names.
  auto tiny = install_download("abc", "what?.bin", p.dest, "/lib");
  ASSERT_TRUE(tiny.ok());
  EXPECT_TRUE(tiny.value().empty());
  EXPECT_EQ(test::slurp(p.dest / "what_/what_.bin"), "abc") << "a plain file gets a folder of its own";
}

// Three-byte characters times 84 give 252 bytes, and adding ".sng" gives 256, past a 255-byte name
// limit.
TEST(InstallDownload, LongNamesFitTheFileSystem) {
  Place p;
  std::string cjk;
  for (int i = 0; i < 84; ++i) cjk += "\xE6\xBC\xA2";  // 252 bytes; with ".sng" beyond 255
  const std::array<uint8_t, 16> mask = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::string sng = test::pack_sng({mask, {{"name", "Long"}}, {{"notes.chart", "[Song]\n{\n}\n"}}});
  // The second round checks that collision naming also works on the shortened name.
  for (int round = 0; round < 2; ++round) {
    auto songs = install_download(sng, cjk + ".sng", p.dest, "/lib");
    ASSERT_TRUE(songs.ok()) << songs.error();
    EXPECT_EQ(songs.value().size(), 1u);
  }
  auto plain = install_download("[song]\nname = Long\n", cjk + ".ini", p.dest, "/lib");
  ASSERT_TRUE(plain.ok()) << plain.error();
  // The expected names are cut to 150 bytes, that is 50 whole three-byte characters, so no
  // character is split.
  const std::string stem = cjk.substr(0, 150);
  // Both sng copies use the shortened stem, and the plain ini lands in a folder of that stem under
  // a file named by the bare stem.
  EXPECT_EQ(tree(p.dest), (std::vector<std::string>{stem + " (2).sng", stem + ".sng", stem + "/", stem + "/" + stem}));
}

// A loose song.ini or notes.chart is put in a folder named after its stem, with " (2)" on a
// repeat, and the returned song path is that folder, never the library itself.
TEST(InstallDownload, PlainSongFileNeverLandsLooseInTheLibrary) {
  Place p;
  for (int round = 0; round < 2; ++round) {
    auto songs = install_download("[song]\nname = Loose\n", "song.ini", p.dest, "/lib");
    ASSERT_TRUE(songs.ok()) << songs.error();
    EXPECT_FALSE(std::filesystem::exists(p.dest / "song.ini"));
    for (const auto& s : songs.value()) EXPECT_NE(s.path, p.dest.string()) << "the library folder is no song";
  }
  auto chart = install_download("[Song]\n{\n}\n", "notes.chart", p.dest, "/lib");
  ASSERT_TRUE(chart.ok()) << chart.error();
  ASSERT_EQ(chart.value().size(), 1u);
  EXPECT_EQ(chart.value()[0].path, (p.dest / "notes").string());
  EXPECT_EQ(tree(p.dest), (std::vector<std::string>{"notes/", "notes/notes.chart", "song (2)/", "song (2)/song.ini",
                                                    "song/", "song/song.ini"}));
}

// In 7z archives ".." parts are dropped rather than resolved ("a/../b" gives "a/b"), reserved
// device names get a "_" prefix, trailing " ." is trimmed, leading "/" is stripped, and links and
// every entry below them are skipped, so no "X" folder appears.
TEST(InstallDownload, SevenZipEntriesAreCleaned) {
  Place p;
  const std::string archive = make_archive(
      ArchiveType::SevenZip,
      {file_item("a/../b/con.txt", "1"), file_item("aux", "2"), file_item("song .", "3"), file_item("../../x", "4"),
       file_item("/abs/y", "5"), symlink_item("link", "/etc"), file_item("link/z", "6"), folder_item("made/"),
       symlink_item("X/lnk", "../../.."), file_item("X/lnk\\.bashrc", "through the refused link")});
  auto songs = install_download(archive, "Seven.7z", p.dest, "/lib", no_fallback());
  ASSERT_TRUE(songs.ok()) << songs.error();
  EXPECT_EQ(
      tree(p.root.path()),
      (std::vector<std::string>{"library/", "library/Seven/", "library/Seven/_aux", "library/Seven/a/",
                                "library/Seven/a/b/", "library/Seven/a/b/_con.txt", "library/Seven/abs/",
                                "library/Seven/abs/y", "library/Seven/made/", "library/Seven/song", "library/Seven/x"}))
      << "the archive file is deleted after a successful unpack";
}

// Uses a real archive from the external 7zz tool and skips when that tool is absent.
TEST(InstallDownload, SevenZipMadeBy7Zip) {
  if (!test::have_7zz()) GTEST_SKIP() << "7zz not installed";
  Place p;
  TempDir src;
  write_file(src / "Band - Title/song.ini", "[song]\nname = Seven\n");
  write_file(src / "Band - Title/notes.chart", "[Song]\n{\n}\n");
  write_file(src / "Band - Title/guitar.ogg", std::string(5000, 'g'));
  write_file(src / "Band - Title/notes.chart.bak", "old");
  // The archive is written under the root, beside the library, so it never shows up in the library
  // listing.
  auto archive = test::make_7z_with_7zz(src.path(), p.root.path());
  ASSERT_TRUE(archive);
  auto songs = install_download(*archive, "Band - Title.7z", p.dest, "/lib", no_fallback());
  ASSERT_TRUE(songs.ok()) << songs.error();
  EXPECT_EQ(names_of(songs.value()), std::vector<std::string>{"Seven"});
  // The archive's own top folder is kept inside the new folder named after the offered name,
  // giving "Band - Title/Band - Title", and the stray ".bak" file is unpacked too.
  EXPECT_EQ(tree(p.dest), (std::vector<std::string>{
                              "Band - Title/", "Band - Title/Band - Title/", "Band - Title/Band - Title/guitar.ogg",
                              "Band - Title/Band - Title/notes.chart", "Band - Title/Band - Title/notes.chart.bak",
                              "Band - Title/Band - Title/song.ini"}));
}

// Only folders with a song.ini and files that really are song packages yield songs; a file named
// like a package but holding other bytes, and a folder of images and text, yield none.
TEST(InstallDownload, ScanOfAnUnpackedFolder) {
  TempDir dir;
  write_file(dir / "x/song.ini", "[song]\nname = X\n");
  write_file(dir / "x/notes.chart", "[Song]\n{\n}\n");
  write_file(dir / "y/cover.png", "png");
  write_file(dir / "y/readme.txt", "hi");
  write_file(dir / "z/mysong_con", "not a package");
  write_file(dir / "w/pack_con",
             fixtures::build_song_package("(k (name \"From Package\") (song (name \"songs/k/k\")))\n"));
  auto songs = scan_unpacked_folder(dir.path(), "/dest");
  auto found = names_of(songs);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"From Package", "X"}));
  // Every song carries the source label passed to the scan.
  for (const auto& s : songs) EXPECT_EQ(s.source, "/dest");
}
