#pragma once
#include <string>
#include <string_view>

namespace brevanta {

// Valid UTF-8 is returned as it is; every invalid sequence becomes U+FFFD.
std::string utf8_repair(std::string_view bytes);

}  // namespace brevanta
