#pragma once
// What the load drivers did and when, on one logical clock, and the checks of
// the final state against it.
//
// What may differ from a plain replay, because the state model allows it: a
// scan replaces the whole library with what its walk found, so the scan that
// ended last may still show a song deleted while it ran, or miss one
// downloaded while it ran; the setlists are saved whole by the pages, so a
// delete that ran between building the last saved list and saving it may be
// undone by that save. Everything else is checked exactly, and after one more
// scan on its own the library must be exactly the files on disk.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/command.hpp"

namespace brevanta::test {

using Tick = uint64_t;

struct Interval {
  Tick start = 0;
  Tick end = 0;
  bool overlaps(const Interval& other) const { return start < other.end && other.start < end; }
};

struct PickedSong {
  std::string path;
  Tick start = 0;
};

class Ledger {
 public:
  explicit Ledger(std::vector<std::string> generated);

  Tick tick() { return ++clock_; }

  void scanned(Tick start, const Answer& answer);
  void downloaded(std::string_view kind, Tick start, const Answer& answer, std::vector<std::string> paths,
                  bool registered);
  // Takes up to `batch` songs out of the ones the pages could show, keeping at
  // least `keep_generated` generated songs.
  std::vector<PickedSong> pick_for_delete(std::mt19937& random, size_t batch, size_t keep_generated);
  void deleted(const PickedSong& song, const Answer& answer);
  // Lists as the pages would build them from the songs they show, and when.
  std::pair<std::vector<Setlist>, Tick> build_setlists(std::mt19937& random);
  void setlists_saved(std::vector<Setlist> lists, Tick built, const Answer& answer);
  void settings_changed(std::vector<std::string> paths, std::optional<std::string> download_path, float volume);
  void counted(std::string_view kind, const Answer& answer);
  // Wall time from sending a command to its answer, queueing included.
  void timed(std::string_view command, std::chrono::steady_clock::duration took);

  // Run when nothing is in flight. `after_quiet_scan`: the last scan ran alone.
  void check(AppState& state, const std::filesystem::path& config, bool after_quiet_scan);
  void print_figures();

 private:
  void failed(std::string_view kind, const Answer& answer);

  struct Download {
    Interval at;
    std::vector<std::string> paths;
    bool registered = false;
  };
  struct Save {
    std::vector<Setlist> lists;
    Tick built = 0;
    Tick end = 0;
  };

  std::atomic<Tick> clock_{0};
  std::mutex mutex_;
  std::set<std::string> generated_;
  std::vector<std::string> live_generated_;
  std::vector<std::string> live_downloaded_;
  std::map<std::string, Interval> deleted_;
  std::vector<Download> downloads_;
  std::vector<Interval> scans_;
  std::optional<Save> last_save_;
  Settings settings_;
  std::map<std::string, uint64_t, std::less<>> ops_;
  std::map<std::string, std::pair<uint64_t, double>, std::less<>> times_;  // calls, seconds
  std::vector<std::string> failures_;
  // Seen at the check before the quiet scan, all within the allowances.
  size_t resurrected_by_scan_ = 0;
  size_t dropped_by_scan_ = 0;
  size_t restored_by_setlist_save_ = 0;
};

}  // namespace brevanta::test
