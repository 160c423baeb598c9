#pragma once
// Writes below one folder only. Every step walks from the folder's own
// descriptor with O_NOFOLLOW, so no symbolic link (planted, raced or left by
// an earlier program) can carry a write outside it.
#include <filesystem>
#include <span>
#include <string>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace brevanta {

class UnpackTarget {
 public:
  static Result<UnpackTarget> open(const std::filesystem::path& folder);

  // Creates the folders named by the pieces (each one a single name).
  Status make_dirs(std::span<const std::string> pieces);
  // Creates its parent folders, then creates or truncates the file.
  Result<UniqueFd> create_file(std::span<const std::string> pieces);

  const std::filesystem::path& path() const { return path_; }

 private:
  UnpackTarget(std::filesystem::path path, UniqueFd root) : path_(std::move(path)), root_(std::move(root)) {}
  Result<UniqueFd> open_dirs(std::span<const std::string> pieces);

  std::filesystem::path path_;
  UniqueFd root_;
};

}  // namespace brevanta
