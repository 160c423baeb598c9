#pragma once
#include <memory>

#include "core/result.hpp"
#include "library/app_state.hpp"
#include "library/config_dir.hpp"

namespace brevanta {

// Resolves the config folder and loads the state files. Only a missing home
// folder fails; state file problems fall back to defaults.
Result<std::unique_ptr<AppState>> initialise_app_state(const ConfigEnv& env);

}  // namespace brevanta
