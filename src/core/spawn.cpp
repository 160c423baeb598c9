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

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

bool dropped(std::string_view entry, const std::vector<std::string>& drop) {
  const auto eq = entry.find('=');
  const std::string_view name = entry.substr(0, eq);
  return std::find(drop.begin(), drop.end(), name) != drop.end();
}

}  // namespace

Status spawn_detached(const std::vector<std::string>& argv, const std::vector<std::string>& drop_env) {
  if (argv.empty()) return fail(os_error_text(EINVAL));
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    if (!dropped(*e, drop_env)) env.push_back(*e);
  }
  env.push_back(nullptr);

  FileActions fa;
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&fa.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, args[0], &fa.actions, nullptr, args.data(), env.data());
  if (err != 0) return fail(os_error_text(err));
  // Reap it whenever it ends, so no zombie is left; nobody waits on it.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return {};
}

}  // namespace brevanta
