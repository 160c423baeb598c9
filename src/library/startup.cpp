/*
 * Builds the app state at start: find the config folder, load its files, then wrap them into an
 * AppState.
 */
#include "library/startup.hpp"

#include "library/state_files.hpp"

namespace brevanta {

Result<std::unique_ptr<AppState>> initialise_app_state(const ConfigEnv& env) {
  auto dir = resolve_config_dir(env);
  // Only the folder lookup can fail here, because load_state returns a value in every case.
  if (!dir) return fail("failed to initialise app state: no config dir: " + dir.error());
  auto loaded = load_state(dir.value());
  return make_app_state(dir.value(), std::move(loaded));
}

}  // namespace brevanta
