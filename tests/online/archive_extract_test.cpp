#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "online/external_unpackers.hpp"
#include "online/install.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::TempDir;
using test::write_file;

namespace {

const std::filesystem::path kArchives = std::filesystem::path(BREVANTA_SHARED_FIXTURES) / "archives";

std::vector<std::string> tree(const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    std::string name = std::filesystem::relative(it->path(), root).string();
    if (it->is_symlink()) name += " -> " + std::filesystem::read_symlink(it->path()).string();
    else if (it->is_directory()) name += "/";
    else name += " " + std::to_string(it->file_size());
    out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

ExtractOptions no_fallback() {
  ExtractOptions o;
  o.unpacker_path = "";
  return o;
}

struct Unpacked {
  std::string error;                // empty on success
  std::vector<std::string> folder;  // what landed in the unpacked folder
  bool archive_kept = false;
};

// Installs a shared sample archive under the name "a.<ext>".
Unpacked install_fixture(const std::string& file, const ExtractOptions& options = no_fallback()) {
  TempDir dest;
  const auto data = test::slurp(kArchives / file);
  const std::string ext = file.ends_with(".7z") ? "7z" : "rar";
  auto result = install_download(data, "a." + ext, dest.path(), "/lib", options);
  Unpacked u;
  if (!result) u.error = result.error();
  if (std::filesystem::is_directory(dest / "a")) u.folder = tree(dest / "a");
  u.archive_kept = std::filesystem::exists(dest / ("a." + ext));
  return u;
}

void make_program(const std::filesystem::path& dir, const std::string& name, const std::string& body) {
  const auto path = dir / name;
  write_file(path, "#!/bin/sh\necho \"" + name + " $*\" >> \"" + (dir / "calls.log").string() + "\"\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(ExtractArchive, RealRarArchives) {
  if (!std::filesystem::is_directory(kArchives)) GTEST_SKIP() << "shared fixtures absent";
  using V = std::vector<std::string>;
  const std::pair<const char*, V> cases[] = {
      // Links are refused; RAR folder entries are not created on their own.
      {"test_read_format_rar.rar", {"test.txt 20", "testdir/", "testdir/test.txt 20"}},
      {"test_read_format_rar_compress_best.rar",
       {"LibarchiveAddingTest.html 20111", "testdir/", "testdir/LibarchiveAddingTest.html 20111",
        "testdir/test.txt 20"}},
      {"test_read_format_rar5_symlink.rar", {"file.txt 5"}},
      {"test_read_format_rar5_solid.rar",
       {"test.bin 1200", "test1.bin 4096", "test2.bin 4096", "test3.bin 4096", "test4.bin 4096", "test5.bin 4096",
        "test6.bin 4096"}},
      {"test_read_format_rar5_stored.rar", {"helloworld.txt 29"}},
      {"test_read_format_rar_unicode.rar",
       {"abcdefghijklmnopqrsテスト.txt 16", "表だよ/", "表だよ/新しいフォルダ/",
        "表だよ/新しいフォルダ/新規テキスト ドキュメント.txt 0", "表だよ/漢字長いファイル名long-filename-in-漢字.txt 5"}},
  };
  for (const auto& [file, want] : cases) {
    const Unpacked u = install_fixture(file);
    EXPECT_EQ(u.error, "") << file;
    EXPECT_EQ(u.folder, want) << file;
    EXPECT_FALSE(u.archive_kept) << file;
  }
}

TEST(ExtractArchive, RarFailures) {
  if (!std::filesystem::is_directory(kArchives)) GTEST_SKIP() << "shared fixtures absent";
  const std::pair<const char*, const char*> cases[] = {
      {"test_read_format_rar_encryption_header.rar", "rar open: RAR encryption support unavailable."},
      {"test_read_format_rar5_encrypted_filenames.rar", "rar open: Encryption is not supported"},
      {"test_read_format_rar_multi_lzss_blocks.rar", "rar extract: File CRC error"},
      {"test_rar_multivolume_single_file.part1.rar", "rar extract: Truncated RAR file data"},
  };
  for (const auto& [file, error] : cases) {
    const Unpacked u = install_fixture(file);
    EXPECT_EQ(u.error, error) << file;
    EXPECT_TRUE(u.archive_kept) << file;
  }
}

TEST(ExtractArchive, Real7zArchives) {
  if (!std::filesystem::is_directory(kArchives)) GTEST_SKIP() << "shared fixtures absent";
  using V = std::vector<std::string>;
  const std::pair<const char*, V> ok[] = {
      {"test_read_format_7zip_lzma1.7z", {"file1 2844"}},
      {"test_read_format_7zip_lzma2.7z", {"file1 2844"}},
      {"test_read_format_7zip_bzip2.7z", {"file1 2844"}},
      {"test_read_format_7zip_deflate.7z", {"file1 2844"}},
      {"test_read_format_7zip_delta_lzma2.7z", {"file1 27627"}},
      {"test_read_format_7zip_bcj_lzma2.7z", {"x86exe 27328"}},
      {"test_read_format_7zip_bcj2_lzma2_1.7z", {"x86exe 27328"}},
      {"test_read_format_7zip_ppmd.7z", {"ppmd_test.txt 102400"}},
      {"test_read_format_7zip_copy_2.7z", {"dir1/", "dir1/file1 13", "file2 26", "file3 39", "file4 52"}},
      {"test_read_format_7zip_symbolic_name.7z", {"file1 32"}},
      {"test_read_format_7zip_empty_archive.7z", {}},
      {"test_read_format_7zip_empty_file.7z", {"empty 0"}},
  };
  for (const auto& [file, want] : ok) {
    const Unpacked u = install_fixture(file);
    EXPECT_EQ(u.error, "") << file;
    EXPECT_EQ(u.folder, want) << file;
    EXPECT_FALSE(u.archive_kept) << file;
  }
  const std::pair<const char*, const char*> failing[] = {
      {"test_read_format_7zip_encryption.7z", "7z: The file content is encrypted, but currently not supported"},
      {"test_read_format_7zip_encryption_header.7z", "7z: The archive header is encrypted, but currently not supported"},
      {"test_read_format_7zip_malformed.7z", "7z: Damaged 7-Zip archive"},
  };
  for (const auto& [file, error] : failing) {
    const Unpacked u = install_fixture(file);
    EXPECT_EQ(u.error, error) << file;
    EXPECT_TRUE(u.archive_kept) << file;
  }
}

TEST(ExtractArchive, ExternalUnpackersInOrder) {
  TempDir dest;
  TempDir bin;
  for (const char* name : {"7z", "bsdtar", "tar", "unar", "unrar"}) make_program(bin.path(), name, "exit 1");
  const std::string broken = std::string("Rar!\x1A\x07\x00", 7) + std::string(100, 'x');
  ExtractOptions options;
  options.unpacker_path = "/nonexistent:" + bin.path().string();

  auto failed = install_download(broken, "Broken.rar", dest.path(), "/lib", options);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("rar open: ")) << "the in-process error: " << failed.error();
  EXPECT_TRUE(std::filesystem::exists(dest / "Broken.rar")) << "kept after a failed unpack";
  const std::string a = (dest / "Broken.rar").string();
  const std::string d = (dest / "Broken").string();
  EXPECT_EQ(test::slurp(bin / "calls.log"), "7z x -y -o" + d + " " + a + "\n" + "bsdtar -xf " + a + " -C " + d +
                                                "\n" + "tar -xf " + a + " -C " + d + "\n" + "unar -force-overwrite -o " +
                                                d + " " + a + "\n" + "unrar x -y " + a + " " + d + "/\n");

  // bsdtar manages; what it leaves besides files and folders is dropped.
  make_program(bin.path(), "bsdtar",
               "mkdir -p \"$4/Song\" && printf '[song]\\nname = Fallback\\n' > \"$4/Song/song.ini\" && "
               "ln -s /etc \"$4/Song/escape\" && mkfifo \"$4/pipe\"");
  std::filesystem::remove(bin / "calls.log");
  auto songs = install_download(broken, "Broken.rar", dest.path(), "/lib", options);
  ASSERT_TRUE(songs.ok()) << songs.error();
  ASSERT_EQ(songs.value().size(), 1u);
  EXPECT_EQ(songs.value()[0].name, "Fallback");
  EXPECT_EQ(tree(dest / "Broken (2)"), (std::vector<std::string>{"Song/", "Song/song.ini 23"}));
  EXPECT_FALSE(std::filesystem::exists(dest / "Broken (2).rar")) << "deleted once unpacked";
  const std::string a2 = (dest / "Broken (2).rar").string();
  const std::string d2 = (dest / "Broken (2)").string();
  EXPECT_EQ(test::slurp(bin / "calls.log"), "7z x -y -o" + d2 + " " + a2 + "\nbsdtar -xf " + a2 + " -C " + d2 + "\n")
      << "the first success ends the search";
}

TEST(ExtractArchive, ExternalUnpackerStoppedBeforeTheDiskFills) {
  TempDir dest;
  TempDir bin;
  make_program(bin.path(), "7z", "sleep 30");
  ExtractOptions options;
  options.unpacker_path = bin.path().string();
  options.limits = UnpackLimits{.max_total_bytes = 1 << 20, .max_entries = 10, .keep_free_bytes = UINT64_MAX / 2};
  const std::string broken = std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(100, 'x');
  auto stopped = install_download(broken, "Big.7z", dest.path(), "/lib", options);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), kDiskNearlyFullMessage);
  EXPECT_EQ(tree(dest.path()), std::vector<std::string>{"Big.7z 106"}) << "our folder removed, the archive kept";
}

TEST(ExtractArchive, DirectCalls) {
  TempDir dir;
  write_file(dir / "x.zip", "PK\x03\x04");
  EXPECT_EQ(extract_archive(dir / "x.zip", dir / "out", DownloadKind::Zip).error(), "unknown archive type");
  auto missing = extract_archive(dir / "missing.7z", dir / "deep/out", DownloadKind::SevenZip, no_fallback());
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("7z: ")) << missing.error();
  EXPECT_TRUE(std::filesystem::is_directory(dir / "deep/out")) << "the target is made first";
}
