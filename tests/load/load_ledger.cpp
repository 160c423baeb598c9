/*
 * Records what the load-test drivers did, stamped with ticks from one logical clock, and checks
 * the final app state and files against that record. Drivers report each finished operation
 * through the recording methods, which take an end tick before locking the mutex. pick_for_delete
 * and build_setlists draw random input from the songs still considered live. check compares memory
 * with the files, then the library, registry and setlists with the record. It allows only what
 * overlapped the last scan or setlist save, and counts each allowance for print_figures.
 */
#include "load/load_ledger.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "library/state_files.hpp"

namespace brevanta::test {
namespace fs = std::filesystem;

// generated_ keeps every generated path for membership tests, while live_generated_ is the pool
// that pick_for_delete shrinks.
Ledger::Ledger(std::vector<std::string> generated)
    : generated_(generated.begin(), generated.end()), live_generated_(std::move(generated)) {}

// Callers hold mutex_. "ok?" marks an operation counted as failed although its answer was ok, as
// downloaded does when no paths came back.
void Ledger::failed(std::string_view kind, const Answer& answer) {
  failures_.push_back(std::string(kind) + ": " + (answer.ok() ? "ok?" : answer.error()));
}

void Ledger::counted(std::string_view kind, const Answer& answer) {
  std::lock_guard lock(mutex_);
  if (answer.ok())
    ++ops_[std::string(kind)];
  else
    failed(kind, answer);
}

void Ledger::timed(std::string_view command, std::chrono::steady_clock::duration took) {
  std::lock_guard lock(mutex_);
  auto& [calls, seconds] = times_[std::string(command)];
  ++calls;
  seconds += std::chrono::duration<double>(took).count();
}

// The end tick is taken before waiting for the lock. scans_ keeps each successful scan's interval
// for the overlap checks in check.
void Ledger::scanned(Tick start, const Answer& answer) {
  const Tick end = tick();
  std::lock_guard lock(mutex_);
  if (!answer.ok()) return failed("scan_library", answer);
  ++ops_["scan_library"];
  scans_.push_back({start, end});
}

// A download counts only if it produced paths. Those paths join the delete pool at once, and
// registered says whether the registry must list them.
void Ledger::downloaded(std::string_view kind, Tick start, const Answer& answer, std::vector<std::string> paths,
                        bool registered) {
  const Tick end = tick();
  std::lock_guard lock(mutex_);
  if (!answer.ok() || paths.empty()) return failed(kind, answer);
  ++ops_[std::string(kind)];
  live_downloaded_.insert(live_downloaded_.end(), paths.begin(), paths.end());
  downloads_.push_back({{start, end}, std::move(paths), registered});
}

// take swaps a random element to the back and pops it, removing it in constant time without
// keeping order. While more than keep_generated generated songs remain, a downloaded song is taken
// with chance 1 in 3. After that only downloaded songs are taken, and the loop stops when neither
// pool can give one. For example, batch 5, keep_generated 10, 11 generated and none downloaded
// gives one pick. Picked songs leave the pools at once, so no two deletes share a song.
std::vector<PickedSong> Ledger::pick_for_delete(std::mt19937& random, size_t batch, size_t keep_generated) {
  std::lock_guard lock(mutex_);
  auto take = [&](std::vector<std::string>& from) {
    const size_t i = random() % from.size();
    std::swap(from[i], from.back());
    std::string path = std::move(from.back());
    from.pop_back();
    return path;
  };
  std::vector<PickedSong> out;
  while (out.size() < batch) {
    const bool can_generated = live_generated_.size() > keep_generated;
    if (!live_downloaded_.empty() && (random() % 3 == 0 || !can_generated))
      out.push_back({take(live_downloaded_), tick()});
    else if (can_generated)
      out.push_back({take(live_generated_), tick()});
    else
      break;
  }
  return out;
}

// deleted_ maps a path to the interval from its pick to its answer. A failed delete is only
// logged, and the song does not return to a pool.
void Ledger::deleted(const PickedSong& song, const Answer& answer) {
  const Tick end = tick();
  std::lock_guard lock(mutex_);
  if (!answer.ok()) return failed("delete_song " + song.path, answer);
  ++ops_["delete_song"];
  deleted_[song.path] = {song.start, end};
}

// sample draws min(most, size) distinct indexes through a set, then shuffles, because the set
// yields them in ascending order. fav gets 1 to 40 generated songs, new gets 1 to 20 downloaded
// ones (none if none exist), and rock has no songs but a rules string. The tick marks when the
// lists were built, before the driver saves them.
std::pair<std::vector<Setlist>, Tick> Ledger::build_setlists(std::mt19937& random) {
  std::lock_guard lock(mutex_);
  auto sample = [&](const std::vector<std::string>& from, size_t most) {
    std::vector<std::string> out;
    if (from.empty()) return out;
    const size_t n = std::min(most, from.size());
    std::set<size_t> used;
    while (used.size() < n) used.insert(random() % from.size());
    for (size_t i : used) out.push_back(from[i]);
    std::shuffle(out.begin(), out.end(), random);
    return out;
  };
  std::vector<Setlist> lists{
      {"fav", "Favourites", sample(live_generated_, 1 + random() % 40), std::nullopt},
      {"new", "Downloaded", sample(live_downloaded_, 1 + random() % 20), std::nullopt},
      {"rock", "Rock", {}, std::string(R"({"match":"all","rules":[{"f":"genre","v":"Rock"}]})")},
  };
  return {std::move(lists), tick()};
}

// Only the last successful save is kept, with its build and end ticks, as the reference for the
// setlist checks.
void Ledger::setlists_saved(std::vector<Setlist> lists, Tick built, const Answer& answer) {
  const Tick end = tick();
  std::lock_guard lock(mutex_);
  if (!answer.ok()) return failed("save_setlists", answer);
  ++ops_["save_setlists"];
  last_save_ = Save{std::move(lists), built, end};
}

// Holds the settings the drivers last asked for; check requires the state's settings to equal
// these.
void Ledger::settings_changed(std::vector<std::string> paths, std::optional<std::string> download_path, float volume) {
  std::lock_guard lock(mutex_);
  settings_ = Settings{std::move(paths), std::move(download_path), volume};
}

void Ledger::check(AppState& state, const fs::path& config, bool after_quiet_scan) {
  std::lock_guard lock(mutex_);
  // The streamed message is evaluated only when the expectation fails, so front() is read only on
  // a non-empty list.
  EXPECT_TRUE(failures_.empty()) << failures_.size() << " failed operations, first: " << failures_.front();

  // Memory and files agree: every change was written, the last write last.
  const LoadedState files = load_state(config);
  // One copy of each list is taken, so every check below sees the same snapshot.
  const auto library = state.library.copy();
  const auto setlists = state.setlists.copy();
  const auto records = state.downloads.copy();
  EXPECT_EQ(files.settings, state.settings.copy());
  EXPECT_EQ(state.settings.copy(), settings_);
  EXPECT_TRUE(files.library == library) << "library.json differs from the cache";
  EXPECT_EQ(files.setlists, setlists);
  EXPECT_EQ(files.downloads, records);

  // operator[] lookups further down add zero-count entries for missing paths, which the last loops
  // skip.
  std::map<std::string, int> in_library;
  std::set<std::string> ids;
  for (const auto& s : library) {
    ++in_library[s.path];
    EXPECT_TRUE(ids.insert(s.id).second) << "twice in the library: " << s.id;
  }
  std::set<std::string> recorded;
  for (const auto& r : records) recorded.insert(r.path);
  ASSERT_FALSE(scans_.empty());
  // Interval{} overlaps nothing, since 0 < 0 is false. After a quiet scan, no song that is missing
  // or back in the library is excused.
  const Interval last_scan = after_quiet_scan ? Interval{} : scans_.back();

  // Holds every generated or downloaded path not deleted; after a quiet scan the library's paths
  // must equal this set exactly.
  std::set<std::string> expected;
  for (const auto& path : generated_) {
    if (deleted_.contains(path)) continue;
    expected.insert(path);
    EXPECT_EQ(in_library[path], 1) << "generated song missing: " << path;
  }
  std::set<std::string> download_paths;
  for (const auto& d : downloads_) {
    for (const auto& path : d.paths) {
      download_paths.insert(path);
      if (deleted_.contains(path)) continue;
      expected.insert(path);
      EXPECT_TRUE(fs::exists(path)) << "downloaded song not on disk: " << path;
      if (d.registered) {
        EXPECT_TRUE(recorded.contains(path)) << "download not in the registry: " << path;
      }
      // A live download missing from the library is allowed only if it overlapped the last scan,
      // whose walk may have missed it.
      if (in_library[path] == 0) {
        EXPECT_TRUE(last_scan.overlaps(d.at)) << "downloaded song lost from the library: " << path;
        ++dropped_by_scan_;
      }
    }
  }
  for (const auto& [path, at] : deleted_) {
    EXPECT_FALSE(fs::exists(path)) << "deleted song still on disk: " << path;
    EXPECT_FALSE(recorded.contains(path)) << "deleted song still in the registry: " << path;
    // A deleted song still in the library is allowed only if the delete overlapped the last scan.
    if (in_library[path] != 0) {
      EXPECT_TRUE(last_scan.overlaps(at)) << "deleted song back in the library: " << path;
      ++resurrected_by_scan_;
    }
  }
  for (const auto& r : records) EXPECT_TRUE(download_paths.contains(r.path)) << "unknown record: " << r.path;
  for (const auto& [path, count] : in_library) {
    if (count == 0) continue;
    EXPECT_TRUE(generated_.contains(path) || download_paths.contains(path)) << "unknown song: " << path;
  }
  // found leaves out the zero-count entries that the lookups above inserted.
  if (after_quiet_scan) {
    std::set<std::string> found;
    for (const auto& [path, count] : in_library)
      if (count) found.insert(path);
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected) << "the quiet scan does not match the files";
  }

  // Setlists: the last saved lists, less the songs deleted after that save.
  // A delete that ran between building and saving them may have been undone.
  ASSERT_TRUE(last_save_);
  const Save& save = *last_save_;
  ASSERT_EQ(setlists.size(), save.lists.size());
  for (size_t i = 0; i < setlists.size(); ++i) {
    const Setlist& got = setlists[i];
    const Setlist& sent = save.lists[i];
    EXPECT_EQ(got.id, sent.id);
    EXPECT_EQ(got.name, sent.name);
    EXPECT_EQ(got.rules, sent.rules);
    // An id is undecided when its delete overlapped the window from building the lists to the end
    // of their save, so the save may have brought it back. Such ids are left out of both sides.
    // For example, lists built at tick 10 and saved by 14, with a delete from 12 to 13, give an
    // undecided id.
    auto undecided = [&](const std::string& id) {
      auto it = deleted_.find(id);
      return it != deleted_.end() && it->second.overlaps({save.built, save.end});
    };
    std::vector<std::string> want, have;
    for (const auto& id : sent.songIds) {
      if (undecided(id)) continue;
      if (deleted_.contains(id)) continue;  // deleted after the save
      want.push_back(id);
    }
    // Every kept id must have been sent in that save. Apart from undecided ones, each id must
    // match the sent list less deleted songs, in the same order.
    for (const auto& id : got.songIds) {
      EXPECT_NE(std::find(sent.songIds.begin(), sent.songIds.end(), id), sent.songIds.end()) << "never saved: " << id;
      if (undecided(id)) {
        if (!after_quiet_scan) ++restored_by_setlist_save_;
        continue;
      }
      have.push_back(id);
    }
    EXPECT_EQ(have, want) << "setlist " << got.id;
  }
}

// The mean time in ms is 1000 × seconds / calls; 3 calls totalling 0.09 s print as 30 ms. The last
// line reports the three allowance counts gathered by check.
void Ledger::print_figures() {
  std::lock_guard lock(mutex_);
  for (const auto& [kind, n] : ops_) std::printf("[load] ops %s: %llu\n", kind.c_str(), (unsigned long long)n);
  for (const auto& [command, t] : times_)
    std::printf("[load] mean time to answer %s: %.0f ms over %llu calls\n", command.c_str(),
                1000.0 * t.second / static_cast<double>(t.first), (unsigned long long)t.first);
  size_t songs = 0;
  for (const auto& d : downloads_) songs += d.paths.size();
  std::printf("[load] downloaded songs %zu, deleted songs %zu, failed operations %zu\n", songs, deleted_.size(),
              failures_.size());
  std::printf(
      "[load] allowed by the state model at the end of the run: %zu deleted songs shown again by the "
      "last scan, %zu downloaded songs not yet shown, %zu deleted songs kept by the last setlist save\n",
      resurrected_by_scan_, dropped_by_scan_, restored_by_setlist_save_);
}

}  // namespace brevanta::test
