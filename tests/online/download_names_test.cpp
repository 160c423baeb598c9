/*
 * Checks the naming and filesystem helpers used when saving downloads: sniffing content by its
 * leading bytes, cleaning folder, file and archive-entry names, and choosing or creating paths
 * that never replace an existing entry. Each table pairs an input with its expected result and
 * prints the input on a mismatch.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "online/destination.hpp"
#include "online/file_kind.hpp"
#include "online/install_names.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::TempDir;

TEST(FileKind, HtmlPagesAndSignatures) {
  // Only the all-upper or all-lower spellings of the doctype and html tags count, and only from
  // the first byte: mixed case, any leading byte or a truncated tag gives false.
  const std::pair<std::string_view, bool> html[] = {
      {"<!DOCTYPE html>", true},  {"<!doctype html", true}, {"<!DOCTYPE", true},
      {"<!DOCTYP", false},        {"<html>", true},         {"<HTML", true},
      {"<Html>", false},          {" <html>", false},       {"\xEF\xBB\xBF<html>", false},
      {"<!DocType html>", false}, {"<htm", false},          {"", false},
  };
  for (const auto& [data, want] : html) EXPECT_EQ(looks_like_html(data), want) << data;

  using K = DownloadKind;
  // A signature must be present in full: truncated SNG, 7z and RAR prefixes fall back to Plain, as
  // does empty input.
  const std::pair<std::string_view, K> kinds[] = {
      {std::string_view("PK\x03\x04rest", 8), K::Zip},
      {"SNGPKGxx", K::Sng},
      {"SNGPK", K::Plain},
      {"CON rest", K::Stfs},
      {"LIVE", K::Stfs},
      {"PIRS....", K::Stfs},
      {"7z\xBC\xAF\x27\x1C\x00\x04", K::SevenZip},
      {"7z\xBC\xAF\x27", K::Plain},
      {"Rar!\x1A\x07\x01\x00", K::Rar},
      {"Rar!\x1A", K::Plain},
      {"abc", K::Plain},
      {"", K::Plain},
  };
  for (const auto& [data, want] : kinds) EXPECT_EQ(download_kind(data), want) << data;
  // A ZIP header counts as an archive signature; the SNG one does not.
  EXPECT_TRUE(has_archive_signature(std::string_view("PK\x03\x04", 4)));
  EXPECT_FALSE(has_archive_signature("SNGPKG"));
}

TEST(DownloadNames, FolderAndFileNames) {
  // Only the last extension is dropped, disallowed characters become "_", surrounding spaces and
  // dots are trimmed, and "chart" is used when nothing is left. In "Revolved Vol. 1" the text
  // after the last dot counts as the extension.
  const std::pair<std::string_view, std::string_view> folders[] = {
      {"My Song.zip", "My Song"},
      {"?.zip", "_"},
      {"....zip", "chart"},
      {".zip", "zip"},  // a name that is all extension is its own stem
      {"a.tar.gz", "a.tar"},
      {"AC/DC: Live?.rar", "AC_DC_ Live_"},
      {"  . Title .  .7z", "Title"},
      {"tab\there\x01.zip", "tab_here_"},
      {"Revolved Vol. 1", "Revolved Vol"},
      {"\xC2\xA0Gap\xE3\x80\x80.zip", "Gap"},
      {"noext", "noext"},
  };
  for (const auto& [name, want] : folders) EXPECT_EQ(download_folder_name(name), want) << name;

  // 150 bytes, cut where a character starts (file systems count bytes).
  std::string long_name;
  // Each repeat is two bytes, 400 in all; 150 is even, so the cut keeps 75 whole repeats.
  for (int i = 0; i < 200; ++i) long_name += "\xC3\xA9";
  EXPECT_EQ(download_folder_name(long_name + ".zip"), long_name.substr(0, 150));
  std::string cjk;
  // 84 three-byte pieces make 252 bytes; 150 is a multiple of three, so exactly 50 pieces remain.
  for (int i = 0; i < 84; ++i) cjk += "\xE6\xBC\xA2";  // 漢, 3 bytes each
  EXPECT_EQ(download_folder_name(cjk + ".sng"), cjk.substr(0, 150));
  // With one leading byte the 150-byte mark falls inside a piece, so the cut backs off to 148
  // bytes: "x" plus 49 pieces.
  EXPECT_EQ(download_folder_name("x" + cjk), "x" + cjk.substr(0, 147)) << "no character is split";
  // The stem is 149 letters, a space and "b" (151 bytes); the cut at 150 leaves a trailing space,
  // which is then trimmed.
  EXPECT_EQ(download_folder_name(std::string(149, 'a') + " b.zip"), std::string(149, 'a'))
      << "no trailing space after the cut";
  // File names keep their extension; the leading "../" becomes a single "_".
  EXPECT_EQ(download_file_name("song.ini"), "song.ini");
  EXPECT_EQ(download_file_name("../x.bin"), "_x.bin");
  // An empty name gives the fallback passed as the second argument.
  EXPECT_EQ(clean_file_name("", "pack", 120), "pack");
}

// Both slash kinds split the path; ".", ".." and empty pieces are dropped, not resolved; reserved
// device names get a "_" prefix in any case and with extensions, while "COM10" is left alone;
// trailing spaces and dots are trimmed, and an all-dot piece becomes "_".
TEST(DownloadNames, SevenZipEntryPieces) {
  using V = std::vector<std::string>;
  const std::pair<std::string_view, V> cases[] = {
      {"a/../b/con.txt", {"a", "b", "_con.txt"}},
      {"aux", {"_aux"}},
      {"song .", {"song"}},
      {"../../x", {"x"}},
      {"/abs\\win\\path", {"abs", "win", "path"}},
      {" spaced / a:b?* ", {"spaced", "a_b__"}},
      {"LPT9.x.y/Com1", {"_LPT9.x.y", "_Com1"}},
      {"COM10", {"COM10"}},
      {"dir/...", {"dir", "_"}},
      {"./.", {}},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(seven_zip_entry_pieces(name), want) << name;
}

// free_path returns the path unchanged while nothing holds it, else inserts " (n)" before the
// extension, starting at 2 and skipping numbers in use: with "Song.sng" and "Song (2).sng" taken,
// the answer is "Song (3).sng".
TEST(Destination, FreePathsAndFolders) {
  TempDir dir;
  EXPECT_EQ(free_path(dir / "Song.sng"), dir / "Song.sng");
  test::write_file(dir / "Song.sng", "x");
  test::write_file(dir / "Song (2).sng", "x");
  EXPECT_EQ(free_path(dir / "Song.sng"), dir / "Song (3).sng");
  std::filesystem::create_directory(dir / "Folder.v2");
  // A directory name is also split at its last dot, so the number goes before ".v2".
  EXPECT_EQ(free_path(dir / "Folder.v2"), dir / "Folder (2).v2");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");
  EXPECT_EQ(free_path(dir / "dangling"), dir / "dangling (2)") << "a dangling link still takes the name";

  // New files and folders never replace anything.
  auto written = write_new_file(dir / "Song.sng", "new");
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value(), dir / "Song (3).sng");
  EXPECT_EQ(test::slurp(dir / "Song.sng"), "x");
  // Uses the same numbering as free_path and returns the folder it made.
  auto folder = create_free_folder(dir / "Folder.v2");
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder.value(), dir / "Folder (2).v2");
}

TEST(Destination, CreateDestination) {
  TempDir dir;
  EXPECT_TRUE(create_destination(dir / "a/b/c").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(create_destination(dir / "a/b/c").ok()) << "an existing folder is fine";
  test::write_file(dir / "file", "x");
  // A regular file inside the path blocks creation, and the error carries the errno in the "(os
  // error N)" form.
  auto blocked = create_destination(dir / "file/sub");
  ASSERT_FALSE(blocked.ok());
  EXPECT_NE(blocked.error().find("(os error "), std::string::npos) << blocked.error();

  ::chmod(dir.path().c_str(), 0500);
  if (::geteuid() != 0) {
    auto denied = write_new_file(dir / "nope.sng", "x");
    ASSERT_FALSE(denied.ok());
    EXPECT_EQ(denied.error(), "Permission denied (os error 13)");
  }
  ::chmod(dir.path().c_str(), 0700);
}
