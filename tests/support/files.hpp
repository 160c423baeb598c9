/*
 * Helpers that write bytes to a file and read a whole file back, both in binary mode.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace brevanta::test {

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
  // Missing parent folders are made first, so tests can write straight to nested paths.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace brevanta::test
