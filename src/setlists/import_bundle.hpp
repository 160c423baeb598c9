#pragma once
// Reading members of a .setlistx bundle straight from the file, one at a
// time, so a bundle of many songs is never held in memory whole.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace brevanta {

class BundleFile {
 public:
  // "Cannot read file: {}" with the system's text when the file cannot be
  // opened or read (a folder included), or "not a regular file" for a FIFO,
  // device or socket (told at once, never waited on).
  static Result<BundleFile> open(const std::filesystem::path& path);

  uint64_t size() const { return size_; }

  // The first member of that exact name; nothing when the file is not a ZIP,
  // has no such member, cannot be decompressed, or the member grows beyond
  // `limit` bytes (whatever size it declares).
  std::optional<std::string> member(std::string_view name, uint64_t limit) const;

 private:
  BundleFile(UniqueFd fd, uint64_t size) : fd_(std::move(fd)), size_(size) {}
  UniqueFd fd_;
  uint64_t size_;
};

}  // namespace brevanta
