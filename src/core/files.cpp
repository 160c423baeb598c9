/*
 * Whole-file work on POSIX: reads that refuse anything but a regular file, identity stamps for
 * telling whether a file changed, and replacement through a temporary file that is renamed over
 * the target. Temporary names carry the writer's process id, so remove_stale_temp_files can later
 * delete the ones whose writer has died. Alongside are link resolution, a folder lock taken with
 * flock, and small text helpers for errors, time stamps and paths.
 */
#include "core/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>

#include "core/text_utf8.hpp"
#include "core/unique_fd.hpp"

namespace brevanta {
namespace {

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

constexpr std::string_view kTempMark = ".tmp-";

// The name is hidden (leading dot) and has the form ".<base>.tmp-<pid>-<random>"; each thread
// keeps its own generator, so threads need no lock to draw names.
std::string temp_name(const std::string& base) {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return "." + base + std::string(kTempMark) + std::to_string(::getpid()) + "-" +
         std::to_string(rng() & 0xffffffffffULL);
}

bool all_digits(std::string_view s) {
  // Eighteen digits at most always fit a long long, so the stoll below cannot overflow.
  return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id when `name` has the form temp_name gives.
std::optional<pid_t> temp_file_writer(std::string_view name) {
  // rfind takes the last marker, so a base that itself contains ".tmp-" still parses. mark of at
  // least 2 requires a leading dot and at least one character of base: ".a.tmp-42-7" gives mark 2,
  // rest "42-7", and writer 42.
  const size_t mark = name.rfind(kTempMark);
  if (!name.starts_with('.') || mark == std::string_view::npos || mark < 2) return std::nullopt;
  const std::string_view rest = name.substr(mark + kTempMark.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !all_digits(rest.substr(0, dash)) || !all_digits(rest.substr(dash + 1)))
    return std::nullopt;
  // A pid of zero or one beyond pid_t's range is not taken as a process id, so kill is never asked
  // about such a value.
  const long long pid = std::stoll(std::string(rest.substr(0, dash)));
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::string local_time_stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::string os_error_text(int errnum) {
  return std::string(std::strerror(errnum)) + " (os error " + std::to_string(errnum) + ")";
}

namespace {

FileStamp stamp_from(const struct stat& st) {
  // Modification time in whole nanoseconds, so two writes within the same second still give
  // different stamps when the file system records finer times.
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return stamp_from(st);
}

StampedRead read_stamped(const std::filesystem::path& path) {
  StampedRead r;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    // Only a missing file gives Missing; every other open failure (permissions, too many links and
    // so on) is a refusal with the system's text.
    if (errno == ENOENT) return r;
    r.kind = StampedRead::Kind::Refused;
    r.refusal = os_error_text(errno);
    return r;
  }
  struct stat st {};
  // The type is checked on the open descriptor, so the file that is read is the same one that was
  // checked.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    r.kind = StampedRead::Kind::Refused;
    r.refusal = "not a regular file";
    return r;
  }
  // The size only reserves memory; reading goes on to end of file, so a file that grows while
  // being read is taken whole.
  r.bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.kind = StampedRead::Kind::Refused;
      r.refusal = os_error_text(errno);
      r.bytes.clear();
      return r;
    }
    if (n == 0) break;
    r.bytes.append(buf, static_cast<size_t>(n));
  }
  r.kind = StampedRead::Kind::Read;
  // The stamp is the one from fstat before reading, not after.
  r.stamp = stamp_from(st);
  return r;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  auto r = read_stamped(path);
  if (r.kind != StampedRead::Kind::Read) return std::nullopt;
  return std::move(r.bytes);
}

Status replace_file(const std::filesystem::path& path, std::string_view bytes) {
  // The check uses the effective ids, as the rename's later effect would. A missing target is
  // fine, since the write creates it.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return fail(os_error_text(errno));
  }
  const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::filesystem::path tmp;
  int raw = -1;
  // O_EXCL never opens an existing file; a name collision just draws another name, for up to 16
  // tries before giving up with EEXIST.
  for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
    tmp = dir / temp_name(path.filename().string());
    // The new file is created with 0666 less the umask, so the replaced file gets those
    // permissions rather than the old file's.
    raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) return fail(os_error_text(errno));
  }
  if (raw < 0) return fail(os_error_text(EEXIST));
  UniqueFd fd(raw);
  auto written = write_all(fd.get(), bytes);
  // fsync before the rename ensures the new bytes are on disk before any name points at them.
  if (written.ok() && ::fsync(fd.get()) != 0) written = fail(os_error_text(errno));
  // The close result is checked because some file systems report write errors only at close.
  if (written.ok() && ::close(fd.release()) != 0) written = fail(os_error_text(errno));
  if (written.ok() && ::rename(tmp.c_str(), path.c_str()) != 0) written = fail(os_error_text(errno));
  // Any failure removes the temporary file; after a successful rename the name no longer refers to
  // it.
  if (!written.ok()) {
    ::unlink(tmp.c_str());
  }
  return written;
}

Result<std::filesystem::path> link_target(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  // Each hop resolves one link; 40 hops without reaching a non-link fails with ELOOP.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    // A path that cannot be examined, such as the missing end of a dangling link, is returned as
    // is rather than failing.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::error_code ec;
    const auto next = std::filesystem::read_symlink(at, ec);
    if (ec) return fail(os_error_text(ec.value()));
    // A relative target is joined to the folder of the link that holds it: "/a/l" pointing at
    // "b/c" continues at "/a/b/c".
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return fail(os_error_text(ELOOP));
}

FolderLock::FolderLock(const std::filesystem::path& dir)
    : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // A folder that cannot be opened leaves the value unlocked; there is no error to report.
  if (fd_ < 0) return;
  // Only an interrupted wait is retried; any other flock error leaves the descriptor open but no
  // lock held.
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

void remove_stale_temp_files(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const auto writer = temp_file_writer(entry.path().filename().native());
    if (!writer || !entry.is_regular_file(ec)) continue;
    // Signal 0 only checks that the process exists. ESRCH means the writer is gone; EPERM means it
    // exists, so its file stays. A file whose pid has been reused by another process is also kept.
    if (::kill(*writer, 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
  }
}

std::string path_text(const std::filesystem::path& path) { return utf8_repair(path.native()); }

}  // namespace brevanta
