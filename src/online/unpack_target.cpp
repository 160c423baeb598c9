/*
 * Gives writes below one folder through a descriptor held for that folder. open keeps the
 * descriptor, and open_dirs walks from a duplicate of it one single-name piece at a time, creating
 * missing folders and opening each with O_NOFOLLOW. make_dirs and create_file both build on
 * open_dirs; create_file then opens the last piece inside the folder it reaches.
 */
#include "online/unpack_target.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/files.hpp"

namespace brevanta {

Result<UnpackTarget> UnpackTarget::open(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fail(os_error_text(errno));
  return UnpackTarget(folder, std::move(fd));
}

Result<UniqueFd> UnpackTarget::open_dirs(std::span<const std::string> pieces) {
  // A duplicate is used so that replacing `dir` never closes root_; with no pieces, the duplicate
  // of the root is returned.
  UniqueFd dir(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
  if (!dir) return fail(os_error_text(errno));
  for (const std::string& piece : pieces) {
    // Existing folders are reused; if the existing entry is a file or a link, the openat that
    // follows fails.
    if (::mkdirat(dir.get(), piece.c_str(), 0777) != 0 && errno != EEXIST) return fail(os_error_text(errno));
    UniqueFd next(::openat(dir.get(), piece.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return fail(os_error_text(errno));
    dir = std::move(next);
  }
  return dir;
}

Status UnpackTarget::make_dirs(std::span<const std::string> pieces) {
  auto dir = open_dirs(pieces);
  if (!dir) return fail(dir.error());
  return {};
}

Result<UniqueFd> UnpackTarget::create_file(std::span<const std::string> pieces) {
  // An empty list would name the root folder itself, so it is reported as EISDIR.
  if (pieces.empty()) return fail(os_error_text(EISDIR));
  auto dir = open_dirs(pieces.first(pieces.size() - 1));
  if (!dir) return fail(dir.error());
  UniqueFd fd(
      ::openat(dir.value().get(), pieces.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return fail(os_error_text(errno));
  return fd;
}

}  // namespace brevanta
