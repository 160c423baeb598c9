#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace brevanta {

inline constexpr const char* kAppId = "com.brevanta.app";

// Inputs of the lookup, so it can be tested without touching the process.
struct ConfigEnv {
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> home;
  std::optional<std::string> user_db_home;  // from the user database
};

ConfigEnv current_config_env();

// The base is an absolute XDG_CONFIG_HOME, else the home folder's .config.
Result<std::filesystem::path> resolve_config_dir(const ConfigEnv& env);

}  // namespace brevanta
