#pragma once
#include <filesystem>
#include <string_view>

#include "core/ascii_case.hpp"

namespace brevanta {

// Media commands take a path as .sng by its name alone: it ends in ".sng" in any ASCII case.
inline bool is_sng_path(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  return text.size() >= 4 && equals_ignoring_ascii_case(text.substr(text.size() - 4), ".sng");
}

}  // namespace brevanta
