#pragma once
// Writes Xbox 360 STFS "CON" packages with a small file tree, the container
// Rock Band custom songs travel in. Hash tables and signatures stay zero.
#include <string>
#include <vector>

#include "core/result.hpp"

namespace brevanta::demo {

struct PackageFile {
  std::string path;  // "songs/name/name.mid": folders are made as needed
  std::string data;
};

// Fails when a name is longer than the table's 40 bytes or there are more
// entries or bytes than a small package holds.
Result<std::string> write_con_package(const std::vector<PackageFile>& files);

}  // namespace brevanta::demo
