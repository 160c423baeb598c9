/*
 * Finds the app's config folder from XDG_CONFIG_HOME, HOME or the user database;
 * current_config_env reads the process, and resolve_config_dir only decides.
 */
#include "library/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace brevanta {
namespace {

std::optional<std::string> env_var(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> user_db_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit, in which case a 16384-byte buffer is used instead.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

ConfigEnv current_config_env() { return ConfigEnv{env_var("XDG_CONFIG_HOME"), env_var("HOME"), user_db_home()}; }

Result<std::filesystem::path> resolve_config_dir(const ConfigEnv& env) {
  // A relative or empty XDG_CONFIG_HOME is ignored: with "cfg" and HOME "/home/u" the result is
  // /home/u/.config/com.brevanta.app.
  if (env.xdg_config_home && !env.xdg_config_home->empty() && env.xdg_config_home->front() == '/') {
    return std::filesystem::path(*env.xdg_config_home) / kAppId;
  }
  std::optional<std::string> home = env.home;
  // An empty HOME counts as unset and falls back to the user database.
  if (!home || home->empty()) home = env.user_db_home;
  if (!home || home->empty()) return fail("could not determine the home directory");
  return std::filesystem::path(*home) / ".config" / kAppId;
}

}  // namespace brevanta
