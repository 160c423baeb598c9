/*
 * Places downloads without overwriting anything that is already there. free_path searches with
 * lstat, plus an optional list of claimed paths, for the first free "stem (n).ext". write_new_file
 * and create_free_folder then create the file or folder exclusively. When another process takes
 * that name between the search and the creation, they search again, up to kRaceAttempts times.
 */
#include "online/destination.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/files.hpp"
#include "core/unique_fd.hpp"

namespace brevanta {
namespace {

// Gives up on a name only after this many others were taken under our feet.
constexpr int kRaceAttempts = 1000;

// lstat rather than stat, so a dangling symbolic link still counts as taken.
bool something_at(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

Status create_destination(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(os_error_text(ec.value()));
  return {};
}

std::filesystem::path free_path(const std::filesystem::path& wanted) { return free_path(wanted, {}); }

std::filesystem::path free_path(const std::filesystem::path& wanted, std::span<const std::filesystem::path> claimed) {
  auto taken = [&](const std::filesystem::path& p) {
    return something_at(p) || std::find(claimed.begin(), claimed.end(), p) != claimed.end();
  };
  if (!taken(wanted)) return wanted;
  // Example: "song.tar.gz" gives "song.tar (2).gz", "notes" gives "notes (2)", and ".hidden" gives
  // " (2).hidden", since its stem is empty.
  const std::string name = wanted.filename().string();
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  const std::filesystem::path parent = wanted.parent_path();
  for (unsigned long long n = 2;; ++n) {
    std::filesystem::path candidate = parent / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!taken(candidate)) return candidate;
  }
}

// Loops because write may accept only part of the bytes. A signal interruption (EINTR) is retried.
Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<std::filesystem::path> write_new_file(const std::filesystem::path& wanted, std::string_view bytes) {
  for (int attempt = 0; attempt < kRaceAttempts; ++attempt) {
    const std::filesystem::path path = free_path(wanted);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) {
      // EEXIST means another process took the name after the search, so free_path is run again.
      if (errno == EEXIST) continue;
      return fail(os_error_text(errno));
    }
    Status written = write_all(fd.get(), bytes);
    // A close failure after a full write also counts as a failed write.
    if (written.ok() && fd.close() != 0) written = fail(os_error_text(errno));
    if (!written.ok()) {
      // The descriptor is closed before the partial file is removed, and the write's own error is
      // the one returned.
      fd.reset();
      ::unlink(path.c_str());
      return fail(written.error());
    }
    return path;
  }
  return fail(os_error_text(EEXIST));
}

Result<std::filesystem::path> create_free_folder(const std::filesystem::path& wanted) {
  for (int attempt = 0; attempt < kRaceAttempts; ++attempt) {
    const std::filesystem::path path = free_path(wanted);
    if (::mkdir(path.c_str(), 0777) == 0) return path;
    if (errno != EEXIST) return fail(os_error_text(errno));
  }
  return fail(os_error_text(EEXIST));
}

}  // namespace brevanta
