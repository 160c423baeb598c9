/*
 * Starts helper programs through posix_spawn with all three standard streams on /dev/null.
 * spawn_quiet builds the null-terminated argument array and the file actions and hands the child
 * to the caller. spawn_detached first filters the process environment, then calls spawn_quiet with
 * a PATH search and leaves a detached thread to reap the child.
 */
#include "core/spawn.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>

#include "core/files.hpp"

extern char** environ;

namespace brevanta {
namespace {

// Pairs posix_spawn_file_actions init with destroy so every return path of spawn_quiet releases
// them; copying is deleted so destroy runs once.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

// Compares only the part before '=' with the drop list, so "HOME=/x" matches "HOME"; an entry
// without '=' is compared whole.
bool dropped(std::string_view entry, const std::vector<std::string>& drop) {
  const auto eq = entry.find('=');
  const std::string_view name = entry.substr(0, eq);
  return std::find(drop.begin(), drop.end(), name) != drop.end();
}

}  // namespace

Result<pid_t> spawn_quiet(const std::string& program, const std::vector<std::string>& argv, char* const* env,
                          bool search_path) {
  if (argv.empty()) return fail(os_error_text(EINVAL));
  std::vector<char*> args;
  // The pointers point into argv's strings, which outlive the spawn call; the cast only fits
  // posix_spawn's char* const[] parameter.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  FileActions fa;
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&fa.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int err = search_path ? ::posix_spawnp(&pid, program.c_str(), &fa.actions, nullptr, args.data(), env)
                              : ::posix_spawn(&pid, program.c_str(), &fa.actions, nullptr, args.data(), env);
  if (err != 0) return fail(os_error_text(err));
  return pid;
}

Status spawn_detached(const std::vector<std::string>& argv, const std::vector<std::string>& drop_env) {
  if (argv.empty()) return fail(os_error_text(EINVAL));
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    if (!dropped(*e, drop_env)) env.push_back(*e);
  }
  env.push_back(nullptr);
  auto pid = spawn_quiet(argv[0], argv, env.data(), true);
  if (!pid) return fail(pid.error());
  // Reap it whenever it ends, so no zombie is left; nobody waits on it.
  std::thread([p = pid.value()] { ::waitpid(p, nullptr, 0); }).detach();
  return {};
}

}  // namespace brevanta
