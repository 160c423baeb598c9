// Everything at once, through the dispatcher as the window runs it: three
// downloads from loopback services, rescans of a generated library, bulk
// deletes, setlist saves and settings changes, then checks that no update was
// lost beyond what the state model allows, and that memory stayed flat.
//
// BREVANTA_LOAD_SECONDS and BREVANTA_LOAD_SONGS make the run longer and the
// library bigger (scripts/load-tsan.sh runs it under ThreadSanitizer).
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "chorus/service_app.hpp"
#include "commands/dispatch.hpp"
#include "library/state_files.hpp"
#include "load/load_ledger.hpp"
#include "load/loopback_server.hpp"
#include "support/archive_builders.hpp"
#include "support/files.hpp"
#include "support/sng_packer.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using namespace brevanta::test;
namespace fs = std::filesystem;

#if defined(__SANITIZE_THREAD__)
#define BREVANTA_LOAD_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BREVANTA_LOAD_UNDER_TSAN 1
#endif
#endif

namespace {

int env_number(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  const int n = std::atoi(v);
  return n > 0 ? n : fallback;
}

// The window's thread: posted tasks run one at a time, in order.
class MainLoop {
 public:
  MainLoop() : thread_([this] { run(); }) {}
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;
  ~MainLoop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void post(Runtime::Task task) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  // Returns once everything posted before it has run.
  void drain() {
    std::promise<void> done;
    post([&] { done.set_value(); });
    done.get_future().wait();
  }

 private:
  void run() {
    for (;;) {
      Runtime::Task task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Runtime::Task> queue_;
  bool stop_ = false;
  std::thread thread_;
};

uint64_t rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("VmRSS:")) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Tiny song folders, a hundred per artist folder; answers their paths in walk-independent order.
std::vector<std::string> generate_library(const fs::path& root, int songs) {
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(songs));
  for (int i = 0; i < songs; ++i) {
    char artist[32], title[32];
    std::snprintf(artist, sizeof artist, "Artist %03d", i / 100);
    std::snprintf(title, sizeof title, "Song %05d", i);
    const fs::path folder = root / artist / title;
    fs::create_directories(folder);
    std::ofstream(folder / "song.ini") << "[song]\nname = " << title << "\nartist = " << artist
                                       << "\ngenre = Rock\nsong_length = 180000\n";
    paths.push_back(folder.string());
  }
  return paths;
}

std::string sng_chart() {
  SngPack pack;
  pack.metadata = {{"name", "Loaded"}, {"artist", "Loopback"}};
  pack.members = {{"notes.chart", "[Song]\n{\n}\n"}, {"song.ogg", std::string(40000, 'o')}};
  return pack_sng(pack);
}

std::vector<std::string> answer_paths(const std::string& answer) {
  std::vector<std::string> out;
  auto doc = json::parse(answer);
  if (!doc) return out;
  auto take = [&](const json::Value& song) {
    if (song.IsObject() && song.HasMember("path") && song["path"].IsString()) out.push_back(song["path"].GetString());
  };
  if (doc->IsArray()) {
    for (const auto& s : doc->GetArray()) take(s);
  } else {
    take(*doc);
  }
  return out;
}

std::string setlists_args(const std::vector<Setlist>& lists) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "setlists");
    write_setlists(w, lists);
    w.EndObject();
  });
}

std::string settings_paths_args(const std::vector<std::string>& paths) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "paths"), json::string_array(w, paths);
    w.EndObject();
  });
}

}  // namespace

TEST(Load, EverythingAtOnceLosesNothingBeyondTheStateModel) {
#ifdef BREVANTA_LOAD_UNDER_TSAN
  // libtbb is not instrumented, so ThreadSanitizer cannot see its joins and
  // reports results handed back by pool workers; when the worker's side of
  // such a report is no longer in its history, nothing in it names TBB and no
  // suppression applies. Without workers, the parallel reads run on the
  // threads of the commands that started them.
  const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
#endif
  const int seconds = env_number("BREVANTA_LOAD_SECONDS", 12);
  const int song_count = env_number("BREVANTA_LOAD_SONGS", 2000);

  // Services first: the address overrides are read by every command, so they
  // are set before any thread starts and stay until all have ended.
  const std::string sng = sng_chart();
  const std::string zip = song_folders_zip({{"One"}, {"Two"}});
  LoopbackServer server(
      [&](const HttpTestRequest& r) -> std::optional<std::string> {
        if (r.path.ends_with(".sng")) return sng;                             // Chorus file store
        if (r.path.starts_with("/rv/")) return zip;                           // RhythmVerse file
        if (r.path == "/download" && r.query.starts_with("id=")) return zip;  // Drive file
        return std::nullopt;
      },
      6, 4096);
  ScopedEnv chorus("BREVANTA_CHORUS_FILES", server.base());
  ScopedEnv rhythmverse("BREVANTA_RHYTHMVERSE", server.base());
  ScopedEnv drive("BREVANTA_GDRIVE_DOWNLOAD", server.base());

  TempDir config, roots;
  const fs::path generated_root = roots / "library";
  const fs::path download_root = roots / "downloads";
  const auto generation_start = std::chrono::steady_clock::now();
  Ledger ledger(generate_library(generated_root, song_count));
  const double generation_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - generation_start).count();

  std::unique_ptr<AppState> state = make_app_state(config.path(), load_state(config.path()));
  MainLoop main_loop;
  Runtime runtime([&](Runtime::Task task) { main_loop.post(std::move(task)); });
  std::map<std::string, uint64_t> events;  // touched on the main thread only
  const EmitEvent emit = [&](std::string_view name, std::string) {
    main_loop.post([&events, name = std::string(name)] { ++events[name]; });
  };
  auto call = [&](std::string name, std::string args) {
    std::promise<Answer> answered;
    auto answer = answered.get_future();
    const auto sent = std::chrono::steady_clock::now();
    dispatch(runtime, *state, emit, name, std::move(args), [&answered](const Answer& a) { answered.set_value(a); });
    Answer a = answer.get();
    ledger.timed(name, std::chrono::steady_clock::now() - sent);
    return a;
  };

  const std::vector<std::string> paths_a{generated_root.string(), download_root.string()};
  const std::vector<std::string> paths_b{generated_root.string(), download_root.string(),
                                         (roots / "not-there").string()};
  ASSERT_TRUE(call("set_library_paths", settings_paths_args(paths_a)).ok());
  ledger.settings_changed(paths_a, std::nullopt, 1.0f);

  std::atomic<bool> stop{false};
  std::vector<std::thread> drivers;

  // Rescans, one after another, as the "Rescan library" button would.
  drivers.emplace_back([&] {
    while (!stop) {
      const Tick start = ledger.tick();
      auto answer = call("scan_library", "{}");
      ledger.scanned(start, answer);
    }
  });

  // The download queue: three at a time, cycling over the three services.
  std::atomic<uint64_t> next_download{0};
  for (int lane = 0; lane < 3; ++lane) {
    drivers.emplace_back([&] {
      while (!stop) {
        const uint64_t n = next_download++;
        const std::string id = std::to_string(n);
        const Tick start = ledger.tick();
        switch (n % 3) {
          case 0: {
            const fs::path dest = download_root / "chorus";
            // Two charts of the same name run side by side in neighbouring lanes.
            const std::string name = "C" + std::to_string(n / 6);
            auto a = call("download_chart", "{\"md5\":\"md5" + id + "\",\"filename\":\"" + name +
                                                "\",\"destDir\":" + json_text(dest.string()) + ",\"noVideo\":false}");
            const auto paths = a.ok() ? answer_paths(a.value()) : std::vector<std::string>{};
            if (paths.size() == 1 && slurp(paths[0]) != sng) a = fail("damaged download " + paths[0]);
            ledger.downloaded("download_chart", start, a, paths, true);
            break;
          }
          case 1: {
            const fs::path dest = download_root / "rhythmverse";
            auto a = call("download_rhythmverse", "{\"fileId\":\"" + id + "\",\"downloadUrl\":\"/rv/" + id +
                                                      "\",\"fileName\":\"R" + id +
                                                      ".zip\",\"destDir\":" + json_text(dest.string()) + "}");
            ledger.downloaded("download_rhythmverse", start, a,
                              a.ok() ? answer_paths(a.value()) : std::vector<std::string>{}, true);
            break;
          }
          default: {
            const fs::path dest = download_root / "packs";
            const std::string url = server.base() + "/drive.google.com/file/d/F" + id + "/view?usp=sharing";
            auto a = call("download_setlist_pack", "{\"name\":\"Pack" + id + "\",\"url\":" + json_text(url) +
                                                       ",\"destDir\":" + json_text(dest.string()) + "}");
            const fs::path folder = dest / ("Pack" + id);
            // The pack's answer counts songs; where they went is the installer's folder rule.
            if (a.ok() && !a.value().starts_with(R"({"songsAdded":2,)")) a = fail("unexpected answer " + a.value());
            ledger.downloaded("download_setlist_pack", start, a, {(folder / "One").string(), (folder / "Two").string()},
                              false);
            break;
          }
        }
      }
    });
  }

  // Bulk deletes: batches posted at once, as a multi-select delete would.
  drivers.emplace_back([&] {
    std::mt19937 random(7);
    while (!stop) {
      const auto batch = ledger.pick_for_delete(random, 10, static_cast<size_t>(song_count) / 2);
      std::vector<std::future<Answer>> answers;
      std::vector<std::promise<Answer>> promises(batch.size());
      const auto sent = std::chrono::steady_clock::now();
      for (size_t i = 0; i < batch.size(); ++i) {
        answers.push_back(promises[i].get_future());
        dispatch(runtime, *state, emit, "delete_song", "{\"path\":" + json_text(batch[i].path) + "}",
                 [&promises, i](const Answer& a) { promises[i].set_value(a); });
      }
      for (size_t i = 0; i < batch.size(); ++i) {
        ledger.deleted(batch[i], answers[i].get());
        ledger.timed("delete_song", std::chrono::steady_clock::now() - sent);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(batch.empty() ? 50 : 200));
    }
  });

  // Setlist saves built from the songs the page would show, and settings changes.
  drivers.emplace_back([&] {
    std::mt19937 random(11);
    const float volumes[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.5f, -0.25f};
    for (uint64_t round = 0; !stop; ++round) {
      auto [lists, built] = ledger.build_setlists(random);
      auto saved = call("save_setlists", setlists_args(lists));
      ledger.setlists_saved(std::move(lists), built, saved);
      if (round % 4 == 0) {
        const auto& paths = round % 8 == 0 ? paths_a : paths_b;
        const float volume = volumes[round % 6];
        const std::optional<std::string> download_path =
            round % 12 == 0 ? std::nullopt : std::optional<std::string>(download_root.string());
        auto a = call("set_library_paths", settings_paths_args(paths));
        auto b = call("set_preview_volume", "{\"volume\":" + std::to_string(volume) + "}");
        auto c = call("set_download_path", "{\"path\":" + json_text(download_path.value_or("")) + "}");
        ledger.counted("settings", a);
        ledger.counted("settings", b);
        ledger.counted("settings", c);
        ledger.settings_changed(paths, download_path, clamp_volume(volume));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  // What the pages read back after their own changes.
  drivers.emplace_back([&] {
    while (!stop) {
      ledger.counted("get_cached_songs", call("get_cached_songs", "{}"));
      ledger.counted("get_setlists", call("get_setlists", "{}"));
      ledger.counted("get_downloaded_md5s", call("get_downloaded_md5s", "{}"));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });

  std::vector<uint64_t> rss;
  const auto started = std::chrono::steady_clock::now();
  const auto until = started + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    rss.push_back(rss_kib());
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  stop = true;
  for (auto& d : drivers) d.join();
  runtime.wait_idle();
  main_loop.drain();
  const double ran_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Quiet now: what memory and files hold, with the scan allowances.
  ledger.check(*state, config.path(), false);
  // A last scan on its own leaves no room for allowances.
  ledger.scanned(ledger.tick(), call("scan_library", "{}"));
  runtime.wait_idle();
  main_loop.drain();
  ledger.check(*state, config.path(), true);

  std::printf("[load] seconds %.1f, songs generated %d in %.1f s\n", ran_seconds, song_count, generation_seconds);
  ledger.print_figures();
  for (const auto& [name, count] : events)
    std::printf("[load] event %s: %llu\n", name.c_str(), (unsigned long long)count);
  std::printf("[load] requests served: %llu\n", (unsigned long long)server.served());

  ASSERT_GE(rss.size(), 3u);
  const size_t third = rss.size() / 3;
  auto mean = [](auto first, auto last) {
    uint64_t sum = 0;
    for (auto it = first; it != last; ++it) sum += *it;
    return sum / static_cast<uint64_t>(std::max<ptrdiff_t>(1, last - first));
  };
  const uint64_t first_third = mean(rss.begin(), rss.begin() + static_cast<ptrdiff_t>(third));
  const uint64_t last_third = mean(rss.end() - static_cast<ptrdiff_t>(third), rss.end());
  std::printf("[load] VmRSS mean first third %llu KiB, last third %llu KiB, peak %llu KiB (%zu samples)\n",
              (unsigned long long)first_third, (unsigned long long)last_third,
              (unsigned long long)*std::max_element(rss.begin(), rss.end()), rss.size());
  // Generous on purpose: a leak per operation grows without bound over a long
  // run, while allocator and sanitizer caches settle.
  EXPECT_LE(last_third, first_third * 2 + 256 * 1024);
}
