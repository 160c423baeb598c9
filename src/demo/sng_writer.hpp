#pragma once
// Writes .sng containers: header, metadata pairs, file index and masked data.
#include <string>
#include <utility>
#include <vector>

#include "sng/sng_index.hpp"

namespace brevanta::demo {

struct SngFile {
  std::string name;  // at most 255 bytes
  std::string data;  // plain; masked when written
};

// Metadata keys and values are written in the given order.
std::string write_sng(const std::vector<std::pair<std::string, std::string>>& metadata,
                      const std::vector<SngFile>& files, const SngMask& mask);

}  // namespace brevanta::demo
