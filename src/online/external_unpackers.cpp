/*
 * Runs outside unpacking programs one after another until one exits with status 0.
 * run_external_unpackers gets the program names from unpacker_commands and looks each one up with
 * find_program. For each program it makes a fresh StagingFolder and rebuilds that program's
 * command with the folder as target. run_one starts the program through spawn_confined and polls
 * it, killing it when disk_nearly_full reports the staging file system low. Only a zero exit
 * reaches the accept callback; a failed run's StagingFolder ends with its loop step.
 */
#include "online/external_unpackers.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

#include "core/spawn.hpp"
#include "online/archive_unpack.hpp"
#include "online/staging.hpp"
#include "online/write_jail.hpp"

extern char** environ;

namespace brevanta {
namespace {

constexpr auto kPollEvery = std::chrono::milliseconds(50);

// Walks the colon-separated list from left to right and returns the first regular, executable file
// named `name`; empty entries, as in "a::b" or after a trailing colon, are skipped. The loop runs
// while start <= size so that a last entry with no colon after it is still read: "a:b" gives dir
// "a" (end 1, start 2), then dir "b" (end 3, start 4), and 4 > 3 stops the loop.
std::optional<std::filesystem::path> find_program(const std::string& name, const std::string& search_path) {
  size_t start = 0;
  while (start <= search_path.size()) {
    size_t end = search_path.find(':', start);
    if (end == std::string::npos) end = search_path.size();
    const std::string dir = search_path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

enum class RunResult { ExitedZero, Failed, DiskFull };

// Started from a thread of its own that is confined first, so the program may
// write below `folder` only (where the kernel allows confining) while this
// thread stays as it was. Output is not read, and a password prompt sees end
// of input at once.
std::optional<pid_t> spawn_confined(const std::filesystem::path& program, const std::vector<std::string>& argv,
                                    const std::filesystem::path& folder) {
  std::optional<pid_t> pid;
  try {
    // The starter thread writes pid, and it is read only after join, which orders the two.
    std::thread starter([&] {
      confine_writes_below(folder);
      if (auto spawned = spawn_quiet(program.string(), argv, environ, false)) pid = spawned.value();
    });
    starter.join();
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to start it from
  }
  return pid;
}

RunResult run_one(const std::filesystem::path& program, const UnpackerCommand& command,
                  const std::filesystem::path& target, uint64_t keep_free_bytes) {
  std::vector<std::string> argv_text{command.program};
  argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
  // argv_text[0] is the bare program name, while `program` is the full path that is actually
  // started.
  const auto pid_or = spawn_confined(program, argv_text, target);
  if (!pid_or) return RunResult::Failed;
  const pid_t pid = *pid_or;

  for (;;) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the program still runs; a failure with EINTR just
    // falls through to the next poll.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunResult::ExitedZero : RunResult::Failed;
    if (r < 0 && errno != EINTR) return RunResult::Failed;
    // After SIGKILL the child is reaped with a blocking wait, retried on EINTR, so no zombie is
    // left behind when DiskFull is reported.
    if (disk_nearly_full(target, keep_free_bytes)) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return RunResult::DiskFull;
    }
    std::this_thread::sleep_for(kPollEvery);
  }
}

}  // namespace

std::vector<UnpackerCommand> unpacker_commands(const std::filesystem::path& archive,
                                               const std::filesystem::path& target) {
  const std::string a = archive.string();
  const std::string d = target.string();
  return {
      {"7z", {"x", "-y", "-o" + d, a}},           {"bsdtar", {"-xf", a, "-C", d}},    {"tar", {"-xf", a, "-C", d}},
      {"unar", {"-force-overwrite", "-o", d, a}}, {"unrar", {"x", "-y", a, d + "/"}},
  };
}

std::optional<Status> run_external_unpackers(const std::filesystem::path& archive,
                                             const std::filesystem::path& staging_root, const std::string& search_path,
                                             uint64_t keep_free_bytes,
                                             const std::function<Status(const std::filesystem::path&)>& accept) {
  // Called with an empty target only to learn the names. The loop relies on the second call below
  // returning the same programs in the same order, so that index i picks the matching command.
  const auto programs = unpacker_commands(archive, {});
  for (size_t i = 0; i < programs.size(); ++i) {
    const auto program = find_program(programs[i].program, search_path);
    if (!program) continue;
    auto folder = StagingFolder::make(staging_root);
    if (!folder) return fail(folder.error());
    const std::filesystem::path& own = folder.value().path();
    const UnpackerCommand command = unpacker_commands(archive, own)[i];
    switch (run_one(*program, command, own, keep_free_bytes)) {
      case RunResult::ExitedZero:
        // accept runs while the StagingFolder is still alive, so the content can be checked and
        // moved out before the folder goes.
        return accept(own);
      case RunResult::DiskFull:
        return fail(std::string(kDiskNearlyFullMessage));
      case RunResult::Failed:
        break;  // its folder goes with everything in it
    }
  }
  return std::nullopt;
}

}  // namespace brevanta
