#pragma once
#include <string>
#include <vector>

#include "library/app_state.hpp"

namespace brevanta {

// MD5s of the records whose path still exists, in order; records whose path
// is gone are dropped and the registry saved (a failed save is ignored).
std::vector<std::string> downloaded_md5s(AppState& state);

}  // namespace brevanta
