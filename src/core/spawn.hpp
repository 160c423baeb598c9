#pragma once
// Starting detached helper programs without a shell.
#include <string>
#include <vector>

#include "core/result.hpp"

namespace brevanta {

// Search-path lookup, stdio on /dev/null, the environment minus the given
// variables; does not wait for the child. The error is the system's text.
Status spawn_detached(const std::vector<std::string>& argv, const std::vector<std::string>& drop_env);

}  // namespace brevanta
