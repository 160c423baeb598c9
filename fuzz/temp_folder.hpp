#pragma once
// A private temporary folder for a file-based fuzz target, made once per
// process and removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

struct FuzzTempFolder {
  std::filesystem::path path;
  explicit FuzzTempFolder(std::string_view prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(name.data())) std::abort();
    path = name;
  }
  ~FuzzTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  FuzzTempFolder(const FuzzTempFolder&) = delete;
  FuzzTempFolder& operator=(const FuzzTempFolder&) = delete;
};
