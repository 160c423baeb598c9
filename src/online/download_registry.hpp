#pragma once
#include <string>
#include <vector>

#include "library/app_state.hpp"

namespace brevanta {

// MD5s of the records, in order. A record whose song is missing while its
// library folder is present is dropped and the registry saved (a failed save
// is ignored); one under an absent folder is kept.
std::vector<std::string> downloaded_md5s(AppState& state);

}  // namespace brevanta
