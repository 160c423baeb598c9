// The process the crash harness kills: it runs real command bodies and the
// library merges over the harness's config folder until SIGKILL arrives,
// writing to its journal which version of each state file every step is
// about to leave behind. Skipped unless the harness started it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>

#include "commands/dispatch.hpp"
#include "crash/crash_support.hpp"
#include "library/library_cache.hpp"

using namespace brevanta;
namespace fs = std::filesystem;

namespace {

using Versions = std::map<std::string, std::string>;

// Holds an AppState loaded from the harness's config folder and drives it with randomly chosen
// steps. Each step is journaled so that the harness can tell which file versions were allowed at
// the moment of the kill.
class Child {
 public:
  // Members initialise in declaration order: config_ and library_ are derived from work_, and
  // state_ is loaded from config_. Those fields must therefore stay declared after the ones they
  // read.
  Child(fs::path work, uint64_t seed, long round)
      : work_(std::move(work)),
        config_(crash::config_dir(work_)),
        library_(crash::library_dir(work_)),
        rng_(seed),
        round_(round),
        journal_(crash::journal_path(work_)),
        state_(make_app_state(config_, load_state(config_))) {}

  // The child can only report through the journal, so it must not run unless the journal opened.
  bool ready() const { return journal_.ok(); }

  [[noreturn]] void run(std::string_view focus) {
    // The harness polls for this line before it starts the random delay that ends in SIGKILL.
    journal_.line("ready");
    // A fresh config folder has no library path yet, so settings choice 0 registers one before any
    // scan.
    if (!has_library_folder()) settings_step(0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < until) {
      std::string_view op = focus;
      // pick(size - 1) never draws the last entry of crash::kOps.
      if (op == "mixed" || chance(15)) op = crash::kOps[pick(crash::kOps.size() - 1)];
      do_op(op);
    }
    // The harness counts any exit other than SIGKILL as a failure; reaching this line means the
    // kill never came.
    journal_.line("bad the child ran out of time without being killed");
    std::_Exit(4);
  }

 private:
  // n must be at least 1, otherwise the distribution's range is inverted.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  // pick(100) yields 0 to 99, so chance(15) is true for 15 of the 100 values.
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }
  // Versions stay unique across rounds as long as a round takes fewer than a million steps. For
  // example, the third step of round 3 gets 3000003.
  long next_version() { return round_ * 1000000 + ++counter_; }
  std::string library_text() const { return path_text(library_); }
  std::string version_of(const char* file) const { return crash::file_version(config_ / file); }

  Answer call(std::string_view name, const std::string& args) {
    CommandContext ctx{*state_, emit_};
    // The name must be a registered command because find_command's result is dereferenced
    // directly. Events go to the no-op emit_.
    return run_command(*find_command(name), ctx, args);
  }

  // Journals the versions a step may leave, runs it, journals what it left,
  // and gives up loudly when a file is neither what it had nor what was expected.
  void step(std::string_view op, const Versions& expected, const std::function<bool()>& body) {
    Versions before;
    std::string line = "begin " + std::string(op);
    for (const auto& [file, version] : expected) {
      before[file] = crash::file_version(config_ / file);
      line += " " + file + "=" + version;
    }
    // The begin line is written before the body runs. A kill during the body then leaves a begin
    // with no end, which tells the harness that either version may be on disk.
    journal_.line(line);
    const bool ok = body();
    std::string end = "end";
    for (const auto& [file, version] : expected) {
      const std::string now = crash::file_version(config_ / file);
      end += " " + file + "=" + now;
      // A failed body must leave each file as it was. A "?" version is not checked here because
      // the scan's result depends on the folders.
      const std::string& want = ok ? version : before[file];
      if (want != "?" && now != want) {
        journal_.line("bad " + std::string(op) + " left " + file + " at " + now + ", expected " + want);
        std::_Exit(3);
      }
    }
    // The harness replays end lines to learn each file's current version.
    journal_.line(end);
  }

  bool has_library_folder() {
    const auto paths = state_->settings.copy().libraryPaths;
    return std::find(paths.begin(), paths.end(), library_text()) != paths.end();
  }

  void do_op(std::string_view op) {
    // Unknown ops fall through and do nothing.
    if (op == "scan") return scan_step();
    if (op == "merge") return chance(50) ? merge_by_id_step() : merge_by_path_step();
    if (op == "delete") return delete_step();
    if (op == "setlists") return setlists_step();
    if (op == "settings") return settings_step(pick(3));
    if (op == "downloads") return chance(70) ? record_download_step() : prune_downloads_step();
  }

  // A new version of some song folders, the trashed ones back, then a scan.
  void scan_step() {
    const long version = next_version();
    // Folders removed by delete_step are written again so that the library keeps kLibrarySongs
    // folders to work with.
    for (int k = 0; k < crash::kLibrarySongs; ++k) {
      if (!fs::exists(library_ / crash::song_folder_name(k))) crash::write_song_folder(library_, k, version);
    }
    // Between 5 and 24 rewrites, chosen with repeats, so some folders may be rewritten more than
    // once.
    const size_t changed = 5 + pick(20);
    for (size_t i = 0; i < changed; ++i)
      crash::write_song_folder(library_, static_cast<int>(pick(crash::kLibrarySongs)), version);
    // The harness computes the expected library itself by rescanning the folders.
    step("scan", {{kLibraryFile, "?"}}, [&] { return call("scan_library", "{}").ok(); });
  }

  Song merged_song(const std::vector<Song>& library, long version, bool by_id) {
    Song s;
    // Half the time an existing song is reused, so the merge replaces an entry instead of adding
    // one.
    if (!library.empty() && chance(50)) {
      s = library[pick(library.size())];
    } else {
      const std::string pkg = library_text() + "/pkg-" + std::to_string(version) + "-" + std::to_string(pick(1000));
      s = new_song(pkg, library_text());
      // With only five song suffixes per package, a batch can repeat an id, which exercises
      // replacement within a single merge.
      if (by_id) s.id = pkg + "|song" + std::to_string(pick(5));
    }
    // The versioned name and size make the merged song differ from any earlier copy, so the file's
    // digest changes.
    s.name = "Merged v" + std::to_string(version);
    s.sizeBytes = static_cast<uint64_t>(version);
    return s;
  }

  void merge_by_id_step() {
    const long version = next_version();
    auto library = state_->library.copy();
    std::vector<Song> songs;
    for (size_t i = 0, n = 1 + pick(3); i < n; ++i) songs.push_back(merged_song(library, version, true));
    // Removing any song with the same id and then appending mirrors the order the merge is
    // expected to write: replaced songs move to the end, and a later duplicate in the batch wins.
    for (const auto& s : songs) {
      std::erase_if(library, [&](const Song& c) { return c.id == s.id; });
      library.push_back(s);
    }
    step("merge_songs_by_id", {{kLibraryFile, md5_hex(songs_pretty(library))}},
         [&] { return merge_songs_by_id(*state_, songs).ok(); });
  }

  void merge_by_path_step() {
    const long version = next_version();
    auto library = state_->library.copy();
    Song song = merged_song(library, version, false);
    // The same replace-and-append rule applies here, matched on path instead of id.
    std::erase_if(library, [&](const Song& c) { return c.path == song.path; });
    library.push_back(song);
    step("merge_song_by_path", {{kLibraryFile, md5_hex(songs_pretty(library))}},
         [&] { return merge_song_by_path(*state_, song).ok(); });
  }

  // Songs of the generated folders that are still on disk.
  std::vector<std::string> folder_songs(const std::vector<Song>& library) const {
    std::vector<std::string> out;
    const std::string prefix = library_text() + "/song-";
    for (const auto& s : library) {
      std::error_code ec;
      // The error_code overload makes a missing or unreadable path count as absent instead of
      // throwing.
      if (s.path.starts_with(prefix) && fs::is_directory(s.path, ec)) out.push_back(s.path);
    }
    return out;
  }

  void delete_step() {
    auto library = state_->library.copy();
    const auto candidates = folder_songs(library);
    // With nothing left to delete, a scan restores the folders instead.
    if (candidates.empty()) return scan_step();
    const std::string path = candidates[pick(candidates.size())];
    auto setlists = state_->setlists.copy();
    auto downloads = state_->downloads.copy();
    std::erase_if(library, [&](const Song& s) { return s.path == path; });
    // Setlists here hold song paths in songIds, so deleting a song removes its path from every
    // list.
    for (auto& l : setlists) std::erase(l.songIds, path);
    std::erase_if(downloads, [&](const DownloadRecord& r) { return r.path == path; });
    const std::string args = json::compact([&](json::Compact& w) {
      w.StartObject();
      json::key(w, "path"), json::string(w, path);
      w.EndObject();
    });
    // Three files may change in this step. The harness accepts the old or new version of each on
    // its own.
    step("delete_song",
         {{kLibraryFile, md5_hex(songs_pretty(library))},
          {kSetlistsFile, md5_hex(json::pretty([&](json::Pretty& w) { write_setlists(w, setlists); }))},
          {kDownloadsFile, md5_hex(json::pretty([&](json::Pretty& w) { write_download_records(w, downloads); }))}},
         [&] { return call("delete_song", args).ok(); });
  }

  void setlists_step() {
    const long version = next_version();
    const auto library = state_->library.copy();
    const auto folders = folder_songs(library);
    std::vector<Setlist> lists;
    for (size_t i = 0, n = 1 + pick(4); i < n; ++i) {
      Setlist l;
      l.id = "set-" + std::to_string(i);
      l.name = "Set " + std::to_string(i) + " v" + std::to_string(version);
      // Each list gets 0 to 8 songs, drawn with repeats. Lists get none when no folders exist,
      // which keeps pick away from zero.
      for (size_t j = 0, m = folders.empty() ? 0 : pick(9); j < m; ++j)
        l.songIds.push_back(folders[pick(folders.size())]);
      // In 40% of lists the rules text embeds the version, so saved files differ between steps.
      if (chance(40)) l.rules = R"({"match":"all","v":)" + std::to_string(version) + "}";
      lists.push_back(std::move(l));
    }
    const std::string args = json::compact([&](json::Compact& w) {
      w.StartObject();
      json::key(w, "setlists"), write_setlists(w, lists);
      w.EndObject();
    });
    step("save_setlists", {{kSetlistsFile, md5_hex(json::pretty([&](json::Pretty& w) { write_setlists(w, lists); }))}},
         [&] { return call("save_setlists", args).ok(); });
  }

  void settings_step(size_t which) {
    const long version = next_version();
    Settings s = state_->settings.copy();
    std::string command, args;
    if (which == 0) {
      // The second path never exists, so the settings include a library path with no folder behind
      // it.
      s.libraryPaths = {library_text(), path_text(work_ / ("missing-" + std::to_string(version)))};
      command = "set_library_paths";
      args = json::compact([&](json::Compact& w) {
        w.StartObject();
        json::key(w, "paths"), json::string_array(w, s.libraryPaths);
        w.EndObject();
      });
    } else if (which == 1) {
      // An empty path is sent to clear the setting, and the expected settings drop downloadPath to
      // match.
      const std::string path = chance(10) ? "" : path_text(work_ / ("downloads-" + std::to_string(version)));
      if (path.empty())
        s.downloadPath.reset();
      else
        s.downloadPath = path;
      command = "set_download_path";
      args = json::compact([&](json::Compact& w) {
        w.StartObject();
        json::key(w, "path"), json::string(w, path);
        w.EndObject();
      });
    } else {
      // The volume spans 0 to 1.012, so values above 1 exercise clamp_volume. For example, version
      // 3000003 gives 3000003 % 1013 = 510, so the volume is 0.51.
      const double volume = static_cast<double>(version % 1013) / 1000.0;
      s.previewVolume = clamp_volume(static_cast<float>(volume));
      command = "set_preview_volume";
      args = json::compact([&](json::Compact& w) {
        w.StartObject();
        json::key(w, "volume"), w.Double(volume);
        w.EndObject();
      });
    }
    step(command, {{kSettingsFile, md5_hex(json::pretty([&](json::Pretty& w) { write_settings(w, s); }))}},
         [&] { return call(command, args).ok(); });
  }

  // What a finished download does to the registry.
  void record_download_step() {
    // Deriving the md5 from the version keeps it distinct from every earlier record's.
    const long version = next_version();
    const auto folders = folder_songs(state_->library.copy());
    DownloadRecord record;
    record.md5 = md5_hex(std::to_string(version));
    // A quarter of records, or every record when no folders remain, point at a path that never
    // exists, giving the prune step something to remove.
    record.path = folders.empty() || chance(25) ? library_text() + "/gone-" + std::to_string(version)
                                                : folders[pick(folders.size())];
    record.url = "http://127.0.0.1/chart/" + std::to_string(version);
    record.source = "chorus";
    record.fileName = "chart-" + std::to_string(version) + ".sng";
    auto records = state_->downloads.copy();
    auto add = [&](std::vector<DownloadRecord>& list) {
      // A new record replaces any existing record with the same path or md5.
      std::erase_if(list, [&](const DownloadRecord& r) { return r.path == record.path || r.md5 == record.md5; });
      list.push_back(record);
    };
    add(records);
    step("record_download",
         {{kDownloadsFile, md5_hex(json::pretty([&](json::Pretty& w) { write_download_records(w, records); }))}}, [&] {
           // No command is used here. The same add runs on the shared registry, then the registry
           // is saved, so the expected file matches the copy built above.
           state_->downloads.with(add);
           return save_downloads(*state_).ok();
         });
  }

  void prune_downloads_step() {
    auto records = state_->downloads.copy();
    const size_t removed = std::erase_if(records, [](const DownloadRecord& r) {
      std::error_code ec;
      return !fs::exists(r.path, ec);
    });
    // The step expects get_downloaded_md5s to drop records whose path is gone. When none are gone,
    // the file must keep its current version.
    const std::string expected =
        removed == 0 ? version_of(kDownloadsFile)
                     : md5_hex(json::pretty([&](json::Pretty& w) { write_download_records(w, records); }));
    step("get_downloaded_md5s", {{kDownloadsFile, expected}}, [&] { return call("get_downloaded_md5s", "{}").ok(); });
  }

  fs::path work_, config_, library_;
  // Seeded from the harness, so a given seed and round replay the same sequence of steps.
  std::mt19937_64 rng_;
  long round_;
  long counter_ = 0;
  crash::Journal journal_;
  std::unique_ptr<AppState> state_;
  EmitEvent emit_ = [](std::string_view, std::string) {};
};

}  // namespace

// Runs only when the harness re-executes the test binary with the work folder, op, seed and round
// set in the environment. It ends only by SIGKILL, or by _Exit on a failed check.
TEST(CrashChild, RunsOperationsUntilKilled) {
  const char* work = std::getenv(crash::kChildEnv);
  if (work == nullptr) GTEST_SKIP() << "runs only as the crash harness's child";
  const char* op = std::getenv(crash::kOpEnv);
  const char* seed = std::getenv(crash::kSeedEnv);
  const char* round = std::getenv(crash::kRoundEnv);
  ASSERT_TRUE(op && seed && round);
  Child child(work, std::strtoull(seed, nullptr, 10), std::strtol(round, nullptr, 10));
  ASSERT_TRUE(child.ready());
  child.run(op);
}
