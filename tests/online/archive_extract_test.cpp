/*
 * Checks install_download and extract_archive on RAR and 7z archives. Real sample archives go
 * through the in-process reader, and bash scripts found through options.unpacker_path stand in for
 * the external unpackers tried after it. A successful install unpacks into a folder named after
 * the archive and deletes the archive; a failed one keeps the archive and leaves nothing else
 * behind. The scripts log their calls to a shared descriptor and try to plant links, pipes, set-id
 * files, deep trees and writes outside their target. The checks confirm that only regular files
 * and folders land, that private staging folders are removed, and that writes stay confined when
 * Landlock is present.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "online/external_unpackers.hpp"
#include "online/install.hpp"
#include "online/staging.hpp"
#include "online/write_jail.hpp"
#include "support/archive_builders.hpp"
#include "support/files.hpp"
#include "support/shared_fixtures.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::TempDir;
using test::write_file;

namespace {

const std::filesystem::path kArchives = std::filesystem::path(BREVANTA_SHARED_FIXTURES) / "archives";

// Lists every entry relative to root: links with their target, folders with a trailing slash,
// files with their size. The list is sorted so comparisons do not depend on directory order.
// recursive_directory_iterator does not follow links by default, so a link to /etc is listed but
// never walked.
std::vector<std::string> tree(const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    std::string name = std::filesystem::relative(it->path(), root).string();
    if (it->is_symlink())
      name += " -> " + std::filesystem::read_symlink(it->path()).string();
    else if (it->is_directory())
      name += "/";
    else
      name += " " + std::to_string(it->file_size());
    out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// An empty search path leaves no external unpacker to find, so results come only from the
// in-process reader.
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

// The fake programs may write below their own private folder only, so they
// log their calls to a descriptor they inherit, numbered far above any the
// tests open (hence bash: dash redirects only to single digits).
constexpr int kLogFd = 213;

class CallLog {
 public:
  // The log file is moved onto descriptor 213, which every child script inherits. O_APPEND makes
  // each write go to the current end, so after take() truncates the file, new lines start at 0
  // instead of leaving a gap at the old offset.
  explicit CallLog(const std::filesystem::path& file) : file_(file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    ::dup2(fd, kLogFd);
    ::close(fd);
  }
  // The destructor closes a fixed descriptor number, so a copy would close it twice.
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;
  ~CallLog() { ::close(kLogFd); }
  // What was logged since the last take.
  std::string take() {
    std::string text = test::slurp(file_);
    // Truncating through the shared descriptor empties the log, so the next take returns only
    // calls made after this one.
    EXPECT_EQ(::ftruncate(kLogFd, 0), 0);
    return text;
  }

 private:
  std::filesystem::path file_;
};

void make_program(const std::filesystem::path& dir, const std::string& name, const std::string& body) {
  const auto path = dir / name;
  // Each script first logs its name and arguments to descriptor 213 and then runs its body. The
  // echo's own errors are discarded, so a missing descriptor does not stop the script.
  write_file(path,
             "#!/bin/bash\necho \"" + name + " $*\" >&" + std::to_string(kLogFd) + " 2>/dev/null\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(ExtractArchive, RealRarArchives) {
  REQUIRE_SHARED_FIXTURE(kArchives);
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
        "表だよ/新しいフォルダ/新規テキスト ドキュメント.txt 0",
        "表だよ/漢字長いファイル名long-filename-in-漢字.txt 5"}},
  };
  // A success also deletes the archive.
  for (const auto& [file, want] : cases) {
    const Unpacked u = install_fixture(file);
    EXPECT_EQ(u.error, "") << file;
    EXPECT_EQ(u.folder, want) << file;
    EXPECT_FALSE(u.archive_kept) << file;
  }
}

TEST(ExtractArchive, RarFailures) {
  REQUIRE_SHARED_FIXTURE(kArchives);
  const std::pair<const char*, const char*> cases[] = {
      {"test_read_format_rar_encryption_header.rar", "rar open: RAR encryption support unavailable."},
      {"test_read_format_rar5_encrypted_filenames.rar", "rar open: Encryption is not supported"},
      {"test_read_format_rar_multi_lzss_blocks.rar", "rar extract: File CRC error"},
      {"test_rar_multivolume_single_file.part1.rar", "rar extract: Truncated RAR file data"},
  };
  // Errors name the format and the stage that failed (open or extract), followed by the reader's
  // message, and a failure keeps the archive.
  for (const auto& [file, error] : cases) {
    const Unpacked u = install_fixture(file);
    EXPECT_EQ(u.error, error) << file;
    EXPECT_TRUE(u.archive_kept) << file;
  }
}

TEST(ExtractArchive, Real7zArchives) {
  REQUIRE_SHARED_FIXTURE(kArchives);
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
      {"test_read_format_7zip_encryption_header.7z",
       "7z: The archive header is encrypted, but currently not supported"},
      {"test_read_format_7zip_malformed.7z", "7z: Damaged 7-Zip archive"},
  };
  for (const auto& [file, error] : failing) {
    const Unpacked u = install_fixture(file);
    EXPECT_EQ(u.error, error) << file;
    EXPECT_TRUE(u.archive_kept) << file;
  }
}

// Each program's call, its target folder replaced by "D"; the targets must be
// fresh folders under `staging`, one per call.
std::string calls_with_private_targets(CallLog& log, const std::filesystem::path& staging) {
  std::string text = log.take();
  std::vector<std::string> seen;
  const std::string prefix = (staging / "brevanta-unpack-").string();
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
    const std::string folder = text.substr(at, prefix.size() + 6);
    EXPECT_EQ(std::find(seen.begin(), seen.end(), folder), seen.end()) << "a folder used twice: " << folder;
    seen.push_back(folder);
    text.replace(at, folder.size(), "D");
  }
  return text;
}

TEST(ExtractArchive, ExternalUnpackersInOrder) {
  TempDir dest;
  TempDir bin;
  TempDir staging;
  CallLog log(bin / "calls.log");
  // All five scripts exit with 1, so the fallback runs through the whole list.
  for (const char* name : {"7z", "bsdtar", "tar", "unar", "unrar"}) make_program(bin.path(), name, "exit 1");
  // Bytes the in-process reader takes for RAR, followed by filler, so opening fails. The total of
  // 107 bytes is the size the listing shows.
  const std::string broken = std::string("Rar!\x1A\x07\x00", 7) + std::string(100, 'x');
  ExtractOptions options;
  // The missing folder at the front of the search path is simply passed over.
  options.unpacker_path = "/nonexistent:" + bin.path().string();
  options.staging_root = staging.path();

  auto failed = install_download(broken, "Broken.rar", dest.path(), "/lib", options);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("rar open: ")) << "the in-process error: " << failed.error();
  EXPECT_EQ(tree(dest.path()), std::vector<std::string>{"Broken.rar 107"}) << "only the archive is kept";
  const std::string a = (dest / "Broken.rar").string();
  // The programs are tried in the order 7z, bsdtar, tar, unar, unrar, each with its own argument
  // form and each given a fresh private folder.
  EXPECT_EQ(calls_with_private_targets(log, staging.path()),
            "7z x -y -oD " + a + "\nbsdtar -xf " + a + " -C D\ntar -xf " + a + " -C D\nunar -force-overwrite -o D " +
                a + "\nunrar x -y " + a + " D/\n");
  EXPECT_TRUE(tree(staging.path()).empty()) << "every private folder removed";

  // bsdtar manages; what it leaves besides files and folders is dropped.
  make_program(bin.path(), "bsdtar",
               "mkdir -p \"$4/Song\" && printf '[song]\\nname = Fallback\\n' > \"$4/Song/song.ini\" && "
               "ln -s /etc \"$4/Song/escape\" && mkfifo \"$4/pipe\"");
  // The Broken.rar kept by the failed run makes this download land as "Broken (2).rar", while its
  // songs still unpack into "Broken".
  auto songs = install_download(broken, "Broken.rar", dest.path(), "/lib", options);
  ASSERT_TRUE(songs.ok()) << songs.error();
  ASSERT_EQ(songs.value().size(), 1u);
  EXPECT_EQ(songs.value()[0].name, "Fallback");
  // The link and the pipe are dropped. song.ini is "[song]\nname = Fallback\n", which is 23 bytes.
  EXPECT_EQ(tree(dest / "Broken"), (std::vector<std::string>{"Song/", "Song/song.ini 23"}));
  EXPECT_FALSE(std::filesystem::exists(dest / "Broken (2).rar")) << "deleted once unpacked";
  const std::string a2 = (dest / "Broken (2).rar").string();
  EXPECT_EQ(calls_with_private_targets(log, staging.path()), "7z x -y -oD " + a2 + "\nbsdtar -xf " + a2 + " -C D\n")
      << "the first success ends the search";
  EXPECT_TRUE(tree(staging.path()).empty());
}

TEST(ExtractArchive, ExternalUnpackerStoppedBeforeTheDiskFills) {
  TempDir dest;
  TempDir bin;
  make_program(bin.path(), "7z", "sleep 30");
  ExtractOptions options;
  options.unpacker_path = bin.path().string();
  // No disk has UINT64_MAX / 2 bytes free, so the free-space limit is hit straight away and the
  // sleeping script is stopped instead of being waited out.
  options.limits = UnpackLimits{.max_total_bytes = 1 << 20, .max_entries = 10, .keep_free_bytes = UINT64_MAX / 2};
  const std::string broken = std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(100, 'x');
  auto stopped = install_download(broken, "Big.7z", dest.path(), "/lib", options);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), kDiskNearlyFullMessage);
  // The partly filled folder is removed and only the 106-byte archive is left.
  EXPECT_EQ(tree(dest.path()), std::vector<std::string>{"Big.7z 106"}) << "our folder removed, the archive kept";
}

TEST(ExtractArchive, DirectCalls) {
  TempDir dir;
  write_file(dir / "x.zip", "PK\x03\x04");
  // A Zip download is not handled by extract_archive.
  EXPECT_EQ(extract_archive(dir / "x.zip", dir / "out", DownloadKind::Zip).error(), "unknown archive type");
  auto missing = extract_archive(dir / "missing.7z", dir / "deep/out", DownloadKind::SevenZip, no_fallback());
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("7z: ")) << missing.error();
  // Parent folders of the target are created before extraction, and the empty target is removed
  // again when extraction fails.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "deep")) << "the parents are made";
  EXPECT_FALSE(std::filesystem::exists(dir / "deep/out")) << "a target made for nothing is removed again";
}

namespace {

// A library beside a "home" with a file an attacker wants; escapes land in the home.
struct Home {
  TempDir root;
  std::filesystem::path home = root / "home";
  std::filesystem::path library = home / "library";
  Home() {
    std::filesystem::create_directories(library);
    write_file(home / ".bashrc", "mine");
  }
};

const std::string kBroken7z = std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(100, 'x');

}  // namespace

TEST(ExtractArchive, FailedFallbackLeavesNothingAndCannotBeWrittenThrough) {
  Home h;
  TempDir bin;
  // The first plants a link up to the home and fails; the next ones write through it.
  make_program(bin.path(), "7z",
               "d=\"${3#-o}\"; mkdir -p \"$d/X\" && ln -s ../../.. \"$d/X/lnk\"; : > \"$d/empty\"; "
               "mkdir -p \"$d/$(printf 'deep/%.0s' $(seq 200))\" \"$d/locked/in\" && chmod 000 \"$d/locked\"; exit 2");
  // bsdtar writes through the planted link and also makes a name that contains a backslash.
  make_program(bin.path(), "bsdtar", "printf pwned > \"$4/X/lnk/.bashrc\"; printf x > \"$4/X/lnk\\\\.bashrc\"; exit 1");
  make_program(bin.path(), "tar", "printf pwned > \"$4/X/lnk/home/.bashrc\"; exit 1");
  make_program(bin.path(), "unar", "exit 1");
  make_program(bin.path(), "unrar", "exit 1");
  TempDir staging;
  ExtractOptions options;
  options.unpacker_path = bin.path().string();
  options.staging_root = staging.path();

  auto failed = install_download(kBroken7z, "Evil.7z", h.library, "/lib", options);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("7z: ")) << "the in-process error: " << failed.error();
  EXPECT_EQ(test::slurp(h.home / ".bashrc"), "mine");
  EXPECT_EQ(tree(h.root.path()),
            (std::vector<std::string>{"home/", "home/.bashrc 4", "home/library/", "home/library/Evil.7z 106"}))
      << "only the archive stays: no link, no empty file, no folder";
  // Even folders too deep for easy walking, and folders with no permissions, are removed from
  // staging.
  EXPECT_TRUE(tree(staging.path()).empty()) << "deep and locked folders of failed attempts removed too";
}

TEST(ExtractArchive, SuccessfulFallbackIsCheckedBeforeItLands) {
  Home h;
  TempDir bin;
  // No staging_root is set here, so the default private location is used.
  make_program(bin.path(), "7z", "d=\"${3#-o}\"; mkdir -p \"$d/X\" && ln -s ../../.. \"$d/X/lnk\"; exit 2");
  // Succeeds, but also tries the link, leaves a link, a hard link to a home file,
  // a pipe, a set-user-id file and a name holding a backslash.
  make_program(bin.path(), "bsdtar",
               "mkdir -p \"$4/Song\" \"$4/X\" && printf '[song]\\nname = Fallback\\n' > \"$4/Song/song.ini\"; "
               "printf pwned > \"$4/X/lnk/.bashrc\"; printf x > \"$4/X/lnk\\\\.bashrc\"; "
               "ln -s /etc \"$4/Song/etc\"; ln \"" +
                   (h.home / ".bashrc").string() +
                   "\" \"$4/Song/hard\"; "
                   "mkfifo \"$4/pipe\"; printf s > \"$4/Song/suid\" && chmod 4755 \"$4/Song/suid\"; "
                   "mkdir -p \"$4/$(printf 'deep/%.0s' $(seq 100))\"; exit 0");
  ExtractOptions options;
  options.unpacker_path = bin.path().string();

  auto songs = install_download(kBroken7z, "Evil.7z", h.library, "/lib", options);
  ASSERT_TRUE(songs.ok()) << songs.error();
  ASSERT_EQ(songs.value().size(), 1u);
  EXPECT_EQ(songs.value()[0].name, "Fallback");
  EXPECT_EQ(test::slurp(h.home / ".bashrc"), "mine");
  std::filesystem::path deep = h.library / "Evil";
  // Exactly kMaxUnpackDepth levels of "deep" are kept; the script made 100.
  for (int level = 0; level < kMaxUnpackDepth; ++level) deep /= "deep";
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_FALSE(std::filesystem::exists(deep / "deep")) << "folders beyond the depth cap dropped";
  // Removed only to keep the listing below short.
  std::filesystem::remove_all(h.library / "Evil/deep");
  // The hard link to the home file is dropped even though it is a regular file. The suid file is
  // kept, and "lnk\.bashrc" lands as one literal name.
  EXPECT_EQ(tree(h.root.path()),
            (std::vector<std::string>{"home/", "home/.bashrc 4", "home/library/", "home/library/Evil/",
                                      "home/library/Evil/Song/", "home/library/Evil/Song/song.ini 23",
                                      "home/library/Evil/Song/suid 1", "home/library/Evil/X/",
                                      "home/library/Evil/X/lnk\\.bashrc 1"}))
      << "links, hard links and pipes dropped; a backslash is part of a name";
  struct stat st {};
  ASSERT_EQ(::stat((h.library / "Evil/Song/suid").c_str(), &st), 0);
  // 07000 covers the set-user-id, set-group-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07000, 0u) << "set-id bits dropped";
}

TEST(ExtractArchive, FallbackResultLandsWithoutTheReadersPartialOutput) {
  if (!test::have_7zz()) GTEST_SKIP() << "7zz not installed";
  Home h;
  TempDir src;
  TempDir bin;
  // Deflate64 is beyond the in-process reader, which fails after creating the
  // first file under its own cleaned name ("Song" without the trailing space).
  write_file(src / "Song /song.ini", "[song]\nname = Deflated\n");
  write_file(src / "Song /notes.chart", "[Song]\n{\n}\n");
  const auto packed = h.root / "packed.7z";
  const std::string cmd =
      "cd '" + src.path().string() + "' && 7zz a -t7z -m0=Deflate64 -bd -y '" + packed.string() + "' . >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The fake 7z hands its arguments straight to the real 7zz.
  make_program(bin.path(), "7z", "exec 7zz \"$@\" >/dev/null");
  ExtractOptions options;
  options.unpacker_path = bin.path().string();

  auto songs = install_download(test::slurp(packed), "Deflated.7z", h.library, "/lib", options);
  ASSERT_TRUE(songs.ok()) << songs.error();
  // Only the fallback's "Song " folder lands, with its trailing space; the reader's partial "Song"
  // does not.
  ASSERT_EQ(songs.value().size(), 1u) << "one song, no broken duplicate";
  EXPECT_EQ(tree(h.library), (std::vector<std::string>{"Deflated/", "Deflated/Song /", "Deflated/Song /notes.chart 11",
                                                       "Deflated/Song /song.ini 23"}));
}

TEST(ExtractArchive, PrivateFolderOnAnotherFileSystemIsCopiedIn) {
  TempDir dest;
  std::string pattern = "/dev/shm/brevanta-test-XXXXXX";
  if (!std::filesystem::is_directory("/dev/shm") || !::mkdtemp(pattern.data())) GTEST_SKIP() << "no /dev/shm";
  const std::filesystem::path staging = pattern;
  struct stat a {
  }, b{};
  ::stat(staging.c_str(), &a);
  ::stat(dest.path().c_str(), &b);
  // Equal st_dev values mean both paths are on one file system, which would not exercise the
  // cross-file-system copy.
  if (a.st_dev == b.st_dev) {
    std::filesystem::remove(staging);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  TempDir bin;
  // The private folder holds a 3,000,000-byte file in a subfolder and a link to /.
  make_program(
      bin.path(), "7z",
      "d=\"${3#-o}\"; mkdir -p \"$d/Song/sub\" && printf '[song]\\nname = Copied\\n' > \"$d/Song/song.ini\" && "
      "head -c 3000000 /dev/zero > \"$d/Song/sub/big.bin\" && ln -s / \"$d/Song/root\"");
  ExtractOptions options;
  options.unpacker_path = bin.path().string();
  options.staging_root = staging;
  auto songs = install_download(kBroken7z, "Copied.7z", dest.path(), "/lib", options);
  const auto left = tree(staging);
  std::filesystem::remove_all(staging);
  ASSERT_TRUE(songs.ok()) << songs.error();
  ASSERT_EQ(songs.value().size(), 1u);
  // Files and folders are copied across with their sizes, the link is dropped, and song.ini
  // ("[song]\nname = Copied\n") is 21 bytes.
  EXPECT_EQ(tree(dest.path()), (std::vector<std::string>{"Copied/", "Copied/Song/", "Copied/Song/song.ini 21",
                                                         "Copied/Song/sub/", "Copied/Song/sub/big.bin 3000000"}));
  // The staging folder is left empty after the copy.
  EXPECT_TRUE(left.empty());
}

TEST(ExtractArchive, AnUnpackerCannotWriteThroughItsOwnLink) {
  if (!write_confinement_available()) GTEST_SKIP() << "no Landlock in this kernel";
  Home h;
  TempDir bin;
  // The script writes through its own link into the home and also writes an absolute path in the
  // home directly; both must be refused while the song itself still installs.
  make_program(bin.path(), "7z",
               "d=\"${3#-o}\"; mkdir -p \"$d/Song\" && printf '[song]\\nname = Jailed\\n' > \"$d/Song/song.ini\"; "
               "ln -s \"" +
                   h.home.string() +
                   "\" \"$d/lnk\"; printf pwned > \"$d/lnk/.bashrc\"; "
                   "printf new > \"" +
                   (h.home / "planted").string() + "\"; exit 0");
  ExtractOptions options;
  options.unpacker_path = bin.path().string();
  auto songs = install_download(kBroken7z, "Jailed.7z", h.library, "/lib", options);
  ASSERT_TRUE(songs.ok()) << songs.error();
  EXPECT_EQ(songs.value().size(), 1u);
  EXPECT_EQ(test::slurp(h.home / ".bashrc"), "mine");
  EXPECT_FALSE(std::filesystem::exists(h.home / "planted")) << "writes outside its private folder are refused";
}
