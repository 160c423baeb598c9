#pragma once
#include <string>
#include <string_view>

namespace brevanta {

// Valid UTF-8 is returned as it is; every invalid sequence becomes U+FFFD.
std::string utf8_repair(std::string_view bytes);

// Whether utf8_repair would return the bytes unchanged.
bool is_valid_utf8(std::string_view bytes);

}  // namespace brevanta
