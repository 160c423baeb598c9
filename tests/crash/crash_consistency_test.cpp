// Kills a child process running real command bodies (scans, merges, deletes,
// setlist and settings saves, registry updates) with SIGKILL at random moments,
// hundreds of times over one config folder. After every kill each state file
// must be readable by the strict start-up reader and hold exactly the version
// it had before the step in flight or the one that step was writing; starting
// again over the folder must load it all and save it back unchanged.
//
// BREVANTA_CRASH_ROUNDS sets the number of kills, BREVANTA_CRASH_SEED replays a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "crash/crash_support.hpp"
#include "library/scanner.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

using namespace brevanta;
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// About a minute in the plain build; the sanitized build is several times slower per round.
constexpr int kDefaultRounds = kSanitized ? 60 : 250;
constexpr int kMaxDelayMs = kSanitized ? 400 : 120;

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

std::string tail(const fs::path& log) {
  std::string text = test::slurp(log);
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

std::vector<std::string> temp_files(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) out.push_back(name);
  }
  return out;
}

// Re-executes this test binary running only the child test.
pid_t spawn_child(const fs::path& work, std::string_view op, uint64_t seed, int round) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("GTEST_") || v.starts_with("TMPDIR=") || v.starts_with("BREVANTA_CRASH")) continue;
    env.emplace_back(v);
  }
  // The child's private trash and anything else it leaves in the temp folder stay in the work folder.
  env.push_back("TMPDIR=" + (work / "tmp").string());
  env.push_back(std::string(crash::kChildEnv) + "=" + work.string());
  env.push_back(std::string(crash::kOpEnv) + "=" + std::string(op));
  env.push_back(std::string(crash::kSeedEnv) + "=" + std::to_string(seed));
  env.push_back(std::string(crash::kRoundEnv) + "=" + std::to_string(round));
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string filter = std::string("--gtest_filter=") + crash::kChildTest;
  std::string self = "brevanta_tests";
  char* argv[] = {self.data(), filter.data(), nullptr};
  const std::string log = (work / "child.log").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(127);
  }
  return pid;
}

bool journal_ready(const fs::path& journal) { return test::slurp(journal).starts_with("ready\n"); }

struct Figures {
  int kills = 0;
  std::map<std::string, int> in_flight;  // step killed, or "between steps"
  int new_versions = 0;                  // files of the step in flight that already held the new version
  int old_versions = 0;                  // ... and those still holding the old one
  int rounds_with_temp_files = 0;
  int temp_files = 0;
};

class Harness {
 public:
  explicit Harness(uint64_t seed) : rng_(seed) {
    fs::create_directories(work_ / "tmp");
    fs::create_directories(crash::config_dir(work_));
    for (int k = 0; k < crash::kLibrarySongs; ++k) crash::write_song_folder(crash::library_dir(work_), k, 0);
    for (const char* f : crash::kStateFiles) current_[f] = std::string(crash::kAbsent);
  }

  // One kill and its checks; an empty result means every check held.
  std::string round(int n) {
    const std::string_view op = crash::kOps[static_cast<size_t>(n) % crash::kOps.size()];
    const uint64_t child_seed = rng_();
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, kMaxDelayMs * 1000)(rng_));
    const fs::path journal = crash::journal_path(work_);
    fs::remove(journal);

    const pid_t pid = spawn_child(work_, op, child_seed, n);
    if (pid < 0) return "fork failed";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSanitized ? 120 : 30);
    int status = 0;
    while (!journal_ready(journal)) {
      if (::waitpid(pid, &status, WNOHANG) == pid)
        return "the child ended before it was ready:\n" + tail(work_ / "child.log");
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return "the child never got ready";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
      return "the child ended by itself (status " + std::to_string(status) + "):\n" + tail(work_ / "child.log");
    ++figures_.kills;
    return check_files(crash::read_journal(journal), op, child_seed);
  }

  const Figures& figures() const { return figures_; }

 private:
  std::string check_files(const std::vector<crash::JournalEntry>& entries, std::string_view op, uint64_t child_seed) {
    const std::string where = " (child " + std::string(op) + ", seed " + std::to_string(child_seed) + ")";
    // Replay the finished steps; the last step may be in flight.
    const crash::JournalEntry* open = nullptr;
    for (const auto& e : entries) {
      if (e.kind == "bad") return "the child saw a wrong file: " + e.text + where;
      if (e.kind == "begin") open = &e;
      if (e.kind == "end") {
        for (const auto& [file, version] : e.versions) current_[file] = version;
        open = nullptr;
      }
    }
    figures_.in_flight[open ? open->op : "between steps"]++;
    const fs::path config = crash::config_dir(work_);

    for (const char* file : crash::kStateFiles) {
      const auto text = read_whole_file(config / file);
      const std::string now = text ? md5_hex(*text) : std::string(crash::kAbsent);
      if (text && !crash::strictly_readable(file, *text))
        return std::string(file) + " is not strictly readable (" + std::to_string(text->size()) + " bytes)" + where;
      const std::string& old = current_[file];
      std::string fresh = old;
      if (open && open->versions.contains(file)) {
        fresh = open->versions.at(file);
        if (fresh == "?" && now != old) fresh = rescan_version();
      }
      if (now != old && now != fresh)
        return std::string(file) + " holds neither the old nor the new version" + where + ": " + now + " vs old " +
               old + ", new " + fresh;
      if (old != fresh) (now == old ? figures_.old_versions : figures_.new_versions)++;
      current_[file] = now;
    }
    return restart(config, where);
  }

  // What the scan in flight would have written: the library folders are as it saw them.
  std::string rescan_version() {
    const auto text = read_whole_file(crash::config_dir(work_) / kSettingsFile);
    auto settings = text ? json::parse(*text) : std::nullopt;
    auto parsed = settings ? read_settings(*settings) : std::nullopt;
    if (!parsed) return "unknown";
    return md5_hex(songs_pretty(scan_library_folders(parsed->libraryPaths, [](std::string_view, std::string) {})));
  }

  // Start again over the folder: everything loads, and saving it back
  // reproduces each file byte for byte.
  std::string restart(const fs::path& config, const std::string& where) {
    const auto left = temp_files(config);
    if (!left.empty()) {
      ++figures_.rounds_with_temp_files;
      figures_.temp_files += static_cast<int>(left.size());
    }
    auto state = make_app_state(config, load_state(config));
    if (auto stale = temp_files(config); !stale.empty()) return "start-up left the temporary file " + stale[0] + where;
    using Save = Status (*)(AppState&);
    const std::pair<const char*, Save> saves[] = {{kSettingsFile, save_settings},
                                                  {kLibraryFile, save_library},
                                                  {kSetlistsFile, save_setlists},
                                                  {kDownloadsFile, save_downloads}};
    for (const auto& [file, save] : saves) {
      if (current_[file] == crash::kAbsent) continue;
      if (auto saved = save(*state); !saved)
        return std::string("saving ") + file + " after a restart failed: " + saved.error();
      if (crash::file_version(config / file) != current_[file])
        return std::string(file) + " changed when loaded and saved again" + where;
    }
    return {};
  }

  test::TempDir dir_;
  fs::path work_ = dir_.path();
  std::mt19937_64 rng_;
  std::map<std::string, std::string> current_;
  Figures figures_;
};

}  // namespace

TEST(CrashConsistency, KilledOperationsLeaveOldOrNewStateFiles) {
  const uint64_t seed = env_number("BREVANTA_CRASH_SEED", std::random_device{}());
  const int rounds = static_cast<int>(env_number("BREVANTA_CRASH_ROUNDS", kDefaultRounds));
  Harness harness(seed);
  for (int n = 0; n < rounds; ++n) {
    const std::string failure = harness.round(n);
    if (!failure.empty()) {
      ADD_FAILURE() << "round " << n << " of seed " << seed << " (rerun with BREVANTA_CRASH_SEED=" << seed
                    << "): " << failure;
      break;
    }
  }
  const Figures& f = harness.figures();
  std::string steps;
  for (const auto& [op, count] : f.in_flight) steps += " " + op + "=" + std::to_string(count);
  std::printf(
      "crash harness: seed %llu, %d kills; in flight:%s; files of the step in flight: %d new, %d old; "
      "temporary files left by kills: %d in %d rounds\n",
      static_cast<unsigned long long>(seed), f.kills, steps.c_str(), f.new_versions, f.old_versions, f.temp_files,
      f.rounds_with_temp_files);
}
