#pragma once
// Shared by the crash harness and the child it kills: the work folder layout,
// the journal the child keeps, the generated library and the strict readers.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/digest.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "library/state_files.hpp"
#include "support/files.hpp"

namespace brevanta::crash {

// The child test runs only when the harness names its work folder here.
inline constexpr const char* kChildEnv = "BREVANTA_CRASH_CHILD";
inline constexpr const char* kOpEnv = "BREVANTA_CRASH_OP";
inline constexpr const char* kSeedEnv = "BREVANTA_CRASH_CHILD_SEED";
inline constexpr const char* kRoundEnv = "BREVANTA_CRASH_CHILD_ROUND";
inline constexpr const char* kChildTest = "CrashChild.RunsOperationsUntilKilled";

// The operations a child concentrates on; "mixed" picks any of them.
inline constexpr std::array<std::string_view, 7> kOps = {"scan",     "merge",     "delete", "setlists",
                                                         "settings", "downloads", "mixed"};

inline constexpr std::array<const char*, 4> kStateFiles = {kSettingsFile, kLibraryFile, kSetlistsFile, kDownloadsFile};

inline constexpr int kLibrarySongs = 300;

inline std::filesystem::path config_dir(const std::filesystem::path& work) { return work / "config"; }
inline std::filesystem::path library_dir(const std::filesystem::path& work) { return work / "library"; }
inline std::filesystem::path journal_path(const std::filesystem::path& work) { return work / "journal"; }

inline constexpr std::string_view kAbsent = "absent";

// What identifies one version of a state file.
inline std::string file_version(const std::filesystem::path& path) {
  auto text = read_whole_file(path);
  return text ? md5_hex(*text) : std::string(kAbsent);
}

inline std::string song_folder_name(int k) { return "song-" + std::to_string(k); }

// A small song folder whose name carries the version, so every rewrite
// changes what a scan reads.
inline void write_song_folder(const std::filesystem::path& library, int k, long version) {
  const auto dir = library / song_folder_name(k);
  test::write_file(dir / "song.ini", "[song]\nname = Song " + std::to_string(k) + " v" + std::to_string(version) +
                                         "\nartist = Artist " + std::to_string(k % 37) + "\ngenre = Rock\n" +
                                         "diff_guitar = " + std::to_string(k % 7) + "\n");
  test::write_file(dir / "notes.chart", "[Song]\n{\n  Resolution = 192\n  Offset = " + std::to_string(version % 1000) +
                                            "\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n");
}

// The reader start-up uses, without its silent default: false when the text
// would have been replaced by the default.
inline bool strictly_readable(std::string_view name, std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return false;
  const json::Value& v = *doc;
  if (name == kSettingsFile) return read_settings(v).has_value();
  if (name == kLibraryFile) return read_songs(v).has_value();
  if (name == kSetlistsFile) return read_setlists(v).has_value();
  if (name == kDownloadsFile) return read_download_records(v).has_value();
  return false;
}

// The journal: one line per write(2) with O_APPEND, so a kill never leaves
// half a line. "begin OP file=version ..." before an operation may write
// (version "?" when it cannot be known in advance), "end file=version ..."
// with what is on disk afterwards, "bad TEXT" when the child saw a wrong file.
class Journal {
 public:
  explicit Journal(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void line(std::string text) {
    text += '\n';
    (void)!::write(fd_, text.data(), text.size());
  }

 private:
  int fd_;
};

struct JournalEntry {
  std::string kind;  // begin, end, bad, ready
  std::string op;    // for begin
  std::map<std::string, std::string> versions;
  std::string text;  // for bad
};

inline std::vector<JournalEntry> read_journal(const std::filesystem::path& path) {
  std::vector<JournalEntry> out;
  const std::string all = test::slurp(path);
  size_t start = 0;
  for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string_view line(all.data() + start, nl - start);
    JournalEntry e;
    const size_t sp = line.find(' ');
    e.kind = std::string(line.substr(0, sp));
    std::string_view rest = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
    if (e.kind == "bad") {
      e.text = std::string(rest);
    } else {
      bool first = e.kind == "begin";
      while (!rest.empty()) {
        const size_t next = rest.find(' ');
        std::string_view word = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        if (first) {
          e.op = std::string(word);
          first = false;
          continue;
        }
        const size_t eq = word.find('=');
        if (eq != std::string_view::npos)
          e.versions[std::string(word.substr(0, eq))] = std::string(word.substr(eq + 1));
      }
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace brevanta::crash
