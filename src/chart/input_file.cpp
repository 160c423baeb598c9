/*
 * Wraps the descriptor of a regular file with the size and modification time taken when it was
 * opened, and reads exact byte ranges from it with pread. Both open paths go through adopt, which
 * refuses anything but a regular file. The object is move-only and closes its descriptor when
 * destroyed.
 */
#include "chart/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace brevanta {

// O_NONBLOCK keeps open() from waiting on a FIFO; it changes nothing for regular files.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

std::optional<InputFile> InputFile::open(const std::filesystem::path& path) {
  return adopt(::open(path.c_str(), kOpenFlags));
}

std::optional<InputFile> InputFile::open_in(int dir_fd, const char* name) {
  // O_NOFOLLOW makes openat fail when the name is a symbolic link.
  return adopt(::openat(dir_fd, name, kOpenFlags | O_NOFOLLOW));
}

std::optional<InputFile> InputFile::adopt(int fd) {
  if (fd < 0) return std::nullopt;
  // Built before fstat so that a refused or failing descriptor is closed by the destructor on the
  // early return.
  InputFile file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  file.size_ = static_cast<uint64_t>(st.st_size);
  // Times at or before 1970 are recorded as 0.
  file.modified_ = st.st_mtim.tv_sec > 0 ? static_cast<uint64_t>(st.st_mtim.tv_sec) : 0;
  return file;
}

// The source is left with -1 so its destructor does not close the descriptor now owned here.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), modified_(other.modified_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    modified_ = other.modified_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::read_at(uint64_t offset, std::span<char> out) const {
  while (!out.empty()) {
    // An offset past the off_t range fails instead of being passed on as a negative position.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    const ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Zero bytes before out is full means the file ended early, for example when it shrank after
    // being opened.
    if (n == 0) return false;
    out = out.subspan(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

std::optional<std::string> InputFile::read_head(uint64_t max_bytes) const {
  // The length comes from the size at open: a file that has since grown yields only its old size,
  // and one that shrank fails the read and gives nothing.
  std::string head(static_cast<size_t>(std::min(size_, max_bytes)), '\0');
  if (!read_at(0, head)) return std::nullopt;
  return head;
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  const auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  return file->read_head(file->size());
}

}  // namespace brevanta
