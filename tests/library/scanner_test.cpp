/*
 * Tests collect_candidates, which walks library folders and sorts what it finds into song folders,
 * .sng containers and packages, and scan_library_folders, which reads those candidates into songs
 * and emits scan-progress events. The trees cover case-insensitive names, overlapping roots,
 * symlinks, unreadable folders and directories deeper than a path can name. describe turns
 * candidates into sorted "kind relative-path" strings, so the checks do not depend on walk order.
 */
#include "library/scanner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "support/files.hpp"
#include "support/stfs_builder.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::TempDir;
using test::write_file;

namespace {

std::vector<std::string> describe(const std::vector<ScanCandidate>& candidates, const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (const auto& c : candidates) {
    const char* kind = c.kind == CandidateKind::Folder ? "folder" : c.kind == CandidateKind::Sng ? "sng" : "package";
    out.push_back(std::string(kind) + " " + std::filesystem::relative(c.path, root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One songs.dta entry with its key, name, artist and a song path of the form songs/KEY/KEY.
std::string dta_entry(const std::string& key, const std::string& name) {
  return "(" + key + " (name \"" + name + "\") (artist \"A\") (song (name \"songs/" + key + "/" + key + "\")))\n";
}

}  // namespace

// A folder is a candidate when it holds song.ini, notes.chart or notes.mid in any case. Under
// misc, the listed image, text, video, JSON and 7z names are skipped, while other files, hidden
// and non-UTF-8 names among them, become packages, and misc itself is not a folder candidate. A
// .sng inside a song folder is still counted, and a chart three levels down is found.
TEST(Scanner, CandidatesByName) {
  TempDir lib;
  write_file(lib / "Song A/Song.ini", "[song]\nname = A\n");
  write_file(lib / "Song A/NOTES.CHART", "");
  write_file(lib / "Song A/guitar.ogg", "");
  write_file(lib / "Song A/bonus.sng", "");
  write_file(lib / "Midi only/notes.mid", "");
  write_file(lib / "Ini only/song.ini", "");
  for (const char* skipped : {"Cover.PNG", "readme.txt", "video.webm", "x.JSON", "a.7z"})
    write_file(lib / "misc" / skipped, "");
  for (const char* package : {"mysong_con", "video.mkv", "archive.tar", ".hidden", "bad.\xff\xfe"})
    write_file(lib / "misc" / package, "");
  write_file(lib / "nested/inner/deeper/notes.chart", "");

  const auto candidates = collect_candidates({lib.path().string()});
  EXPECT_EQ(
      describe(candidates, lib.path()),
      (std::vector<std::string>{"folder Ini only", "folder Midi only", "folder Song A", "folder nested/inner/deeper",
                                "package misc/.hidden", "package misc/archive.tar", "package misc/bad.\xff\xfe",
                                "package misc/mysong_con", "package misc/video.mkv", "sng Song A/bonus.sng"}));
  // Every candidate carries the library folder string exactly as passed.
  for (const auto& c : candidates) EXPECT_EQ(c.source, lib.path().string());
}

TEST(Scanner, OverlappingFoldersLinksAndMissingOnes) {
  TempDir root;
  write_file(root / "m/sub/Song/song.ini", "");
  write_file(root / "m/sub/pack.sng", "");
  write_file(root / "elsewhere/Linked/song.ini", "");
  std::filesystem::create_directory_symlink(root / "elsewhere/Linked", root / "m/link-to-song");
  std::filesystem::create_directory_symlink(root / "m/sub", root / "sublink");

  const std::string m = (root / "m").string(), sub = (root / "m/sub/").string();
  auto candidates = collect_candidates({(root / "missing").string(), m, sub});
  // Only Song and pack.sng are found: the missing root adds nothing, the sub root (with its
  // trailing slash) repeats nothing, and the linked song folder inside m is not followed.
  ASSERT_EQ(candidates.size(), 2u);
  // Folders and containers are found once, under the first library folder that holds them.
  std::map<std::string, std::vector<std::string>> sources;
  for (const auto& c : candidates) sources[c.path.filename().string()].push_back(c.source);
  EXPECT_EQ(sources["Song"], std::vector<std::string>{m});
  EXPECT_EQ(sources["pack.sng"], std::vector<std::string>{m});

  // A library folder that is itself a link is followed.
  candidates = collect_candidates({(root / "sublink").string()});
  EXPECT_EQ(candidates.size(), 2u);
}

// Builds a 1000-level chain that a path can still reach, a 3000-level chain made through directory
// descriptors, and a folder with no permissions. Only the first is expected as a candidate, plus
// the locked one when running as root, since root can read it anyway.
TEST(Scanner, SurvivesUnreadableAndVeryDeepTrees) {
  TempDir root;
  std::filesystem::path deep = root.path();
  for (int i = 0; i < 1000; ++i) deep /= "d";
  std::filesystem::create_directories(deep);
  write_file(deep / "song.ini", "");
  // Deeper than a path can be written: made one level at a time, passed over.
  int fd = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY);
  // The loop stops early if a level cannot be opened.
  for (int i = 0; i < 3000 && fd >= 0; ++i) {
    ::mkdirat(fd, "e", 0755);
    const int next = ::openat(fd, "e", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  // The comma operator creates and closes song.ini at the bottom, then closes that level's
  // descriptor.
  if (fd >= 0) ::close(::openat(fd, "song.ini", O_CREAT | O_WRONLY, 0644)), ::close(fd);
  write_file(root / "locked/inner/song.ini", "");
  ::chmod((root / "locked").c_str(), 0);
  const auto candidates = collect_candidates({root.path().string()});
  const bool root_user = ::geteuid() == 0;
  EXPECT_EQ(candidates.size(), root_user ? 2u : 1u);
  ::chmod((root / "locked").c_str(), 0755);
  // Paths too long to name are removed from the bottom up, one level at a time.
  std::vector<int> chain{::open(root.path().c_str(), O_RDONLY | O_DIRECTORY)};
  while (chain.back() >= 0) chain.push_back(::openat(chain.back(), "e", O_RDONLY | O_DIRECTORY));
  // The last openat failed and returned -1, so it is dropped.
  chain.pop_back();
  ::unlinkat(chain.back(), "song.ini", 0);
  // Each level is closed and then removed through its parent's descriptor, bottom up.
  for (size_t i = chain.size() - 1; i > 0; --i) {
    ::close(chain[i]);
    ::unlinkat(chain[i - 1], "e", AT_REMOVEDIR);
  }
  ::close(chain[0]);
}

// 69 song folders and one package make 70 candidates; the package holds three songs, so 72 songs
// result.
TEST(Scanner, ReadsInWalkOrderWithProgress) {
  TempDir lib;
  for (int i = 0; i < 69; ++i)
    write_file(lib / ("s" + std::to_string(i)) / "song.ini", "name = Song " + std::to_string(i));
  std::string dta;
  for (const char* key : {"one", "two", "three"}) dta += dta_entry(key, key);
  write_file(lib / "pack_con", fixtures::build_stfs({{.name = "songs"}, {.name = "songs.dta", .data = dta}}));

  std::mutex m;
  std::vector<std::pair<uint64_t, uint64_t>> events;
  // The mutex guards the vector against calls from more than one thread, and the events are sorted
  // before comparing because arrival order is not fixed.
  EmitEvent emit = [&](std::string_view name, std::string payload) {
    ASSERT_EQ(name, "scan-progress");
    auto d = json::parse(payload);
    std::lock_guard lock(m);
    events.emplace_back((*d)["done"].GetUint64(), (*d)["total"].GetUint64());
  };
  const auto candidates = collect_candidates({lib.path().string()});
  const auto songs = scan_library_folders({lib.path().string()}, emit);
  std::sort(events.begin(), events.end());
  // done counts candidates, not songs: with 70 candidates the events report 0, 32, 64 and then 70.
  EXPECT_EQ(events, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 70}, {32, 70}, {64, 70}, {70, 70}}));

  ASSERT_EQ(songs.size(), 72u);
  // Songs follow the candidates; the package's three songs sit at its place.
  size_t at = 0;
  // The package's three songs sit where the package stands in the candidate list, so the index
  // advances by three there and by one elsewhere.
  for (const auto& c : candidates) {
    if (c.kind == CandidateKind::Package) {
      EXPECT_EQ(songs[at].id, c.path.string() + "|one");
      EXPECT_EQ(songs[at + 1].id, c.path.string() + "|two");
      EXPECT_EQ(songs[at + 2].id, c.path.string() + "|three");
      at += 3;
    } else {
      EXPECT_EQ(songs[at].path, c.path.string());
      ++at;
    }
  }
}

TEST(Scanner, NothingToReadSendsOneEvent) {
  std::vector<std::string> payloads;
  EmitEvent emit = [&](std::string_view, std::string payload) { payloads.push_back(payload); };
  // A root that does not exist gives no songs and exactly one event, with zero totals and an empty
  // current name.
  EXPECT_TRUE(scan_library_folders({"/nonexistent/brevanta"}, emit).empty());
  EXPECT_EQ(payloads, std::vector<std::string>{R"({"done":0,"total":0,"current":""})"});
}
