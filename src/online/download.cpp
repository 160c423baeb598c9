#include "online/download.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "online/archive_unpack.hpp"
#include "online/destination.hpp"

namespace brevanta {
namespace {

// Chunks gather in blocks of this size and are joined once at the end, so a
// large body needs about twice its size at the peak, not three times.
constexpr size_t kBlock = 4 << 20;

constexpr int kRenameAttempts = 1000;

// rename(2) that does not replace an existing target where the file system
// can tell; elsewhere a plain rename.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EINVAL || errno == ENOSYS) return ::rename(from.c_str(), to.c_str());
  return -1;
}

// What arrived must be what was announced: curl stops at a Content-Length
// shorter than the body, and a file cut there is not the file.
Status check_length(const HttpResponse& response, uint64_t received) {
  const uint64_t total = response.announced_total();
  if (response.overran())
    return fail("Download incomplete: the server sent more than the " + std::to_string(total) + " bytes it announced.");
  if (total > 0 && received != total)
    return fail("Download incomplete: received " + std::to_string(received) + " of " + std::to_string(total) +
                " bytes.");
  return {};
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The body into `fd`, checked against the caps before each write; the number
// of bytes written.
Result<uint64_t> stream_body(HttpResponse& response, int fd, const std::filesystem::path& folder,
                             const DiskLimits& limits, const ChunkProgress& on_chunk) {
  const uint64_t total = response.announced_total();
  if (total > limits.max_bytes) return fail(std::string(limits.too_large));
  if (total > 0 && disk_nearly_full(folder, saturating_add(limits.keep_free_bytes, total)))
    return fail(std::string(kDownloadDiskFullMessage));
  uint64_t received = 0;
  for (;;) {
    auto chunk = response.next_chunk();
    if (!chunk) return fail("Download interrupted: " + chunk.error());
    if (!chunk.value()) break;
    const std::string& bytes = *chunk.value();
    if (bytes.size() > limits.max_bytes - received) return fail(std::string(limits.too_large));
    if (disk_nearly_full(folder, saturating_add(limits.keep_free_bytes, bytes.size())))
      return fail(std::string(kDownloadDiskFullMessage));
    if (auto written = write_all(fd, bytes); !written) return fail("Write error: " + written.error());
    received += bytes.size();
    if (on_chunk) on_chunk(received, total);
  }
  if (auto checked = check_length(response, received); !checked) return fail(checked.error());
  return received;
}

// Opens the .part file for writing without ever blocking: whatever else sits
// at that name (a FIFO, a socket, a device) is removed and a fresh file made
// in its place; a symbolic link is refused, so it cannot redirect the write.
Result<UniqueFd> open_part_file(const std::filesystem::path& part) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  for (int attempt = 0; attempt < 2; ++attempt) {
    UniqueFd fd(::open(part.c_str(), kFlags | (attempt > 0 ? O_EXCL : 0), 0666));
    if (fd) {
      struct stat st {};
      if (::fstat(fd.get(), &st) != 0) return fail("Cannot create file: " + os_error_text(errno));
      if (S_ISREG(st.st_mode)) {
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        return fd;
      }
    } else if (errno != ENXIO && errno != EWOULDBLOCK) {  // a FIFO without reader, a socket
      return fail("Cannot create file: " + os_error_text(errno));
    }
    if (::unlink(part.c_str()) != 0 && errno != ENOENT) return fail("Cannot create file: " + os_error_text(errno));
  }
  return fail("Cannot create file: " + os_error_text(EEXIST));
}

// Removes the .part file unless the download got through to the rename.
struct PartGuard {
  std::filesystem::path path;
  bool keep = false;
  PartGuard() = default;
  PartGuard(const PartGuard&) = delete;
  PartGuard& operator=(const PartGuard&) = delete;
  ~PartGuard() {
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

// An unnamed file in `folder`; where the file system has no such files, a
// named one removed at once.
Result<UniqueFd> unnamed_file(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return fail("Cannot create file: " + os_error_text(errno));
  std::string name = (folder / ".brevanta-download-XXXXXX").string();
  fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) return fail("Cannot create file: " + os_error_text(errno));
  ::unlink(name.c_str());
  return fd;
}

}  // namespace

std::string download_failed_status(const HttpResponse& response) {
  return "Download failed (HTTP " + std::to_string(response.status()) + ")";
}

Result<std::string> memory_download(HttpResponse& response, const ChunkProgress& on_chunk,
                                    std::optional<uint64_t> limit) {
  const uint64_t total = response.announced_total();
  std::vector<std::string> blocks;
  std::string current;
  uint64_t received = 0;
  for (;;) {
    auto chunk = response.next_chunk();
    if (!chunk) return fail("Download interrupted: " + chunk.error());
    if (!chunk.value()) break;
    const std::string& bytes = *chunk.value();
    if (limit && received + bytes.size() > *limit) return fail(std::string(kPackTooLargeMessage));
    if (current.size() + bytes.size() > kBlock && !current.empty()) blocks.push_back(std::move(current)), current = {};
    current += bytes;
    received += bytes.size();
    if (on_chunk) on_chunk(received, total);
  }
  if (auto checked = check_length(response, received); !checked) return fail(checked.error());
  if (blocks.empty()) return current;
  std::string body;
  body.reserve(static_cast<size_t>(received));
  for (auto& b : blocks) {
    body += b;
    std::string().swap(b);
  }
  body += current;
  return body;
}

Result<std::filesystem::path> file_download(HttpResponse& response, const std::filesystem::path& wanted,
                                            const ProgressReporter& progress, const DiskLimits& limits) {
  // Each running download holds its temporary file locked, so two downloads
  // of one name at once write two files; a file left by a download that
  // could not clean up is not locked and is taken over.
  std::vector<std::filesystem::path> claimed;
  std::filesystem::path final_path;
  PartGuard part;
  UniqueFd fd;
  for (;;) {
    final_path = free_path(wanted, claimed);
    std::filesystem::path name = final_path;
    name.replace_extension("sng.part");
    auto opened = open_part_file(name);
    if (!opened) return fail(opened.error());
    fd = std::move(opened.value());
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK ||
        claimed.size() == static_cast<size_t>(kRenameAttempts)) {
      part.path = std::move(name);
      break;
    }
    claimed.push_back(final_path);
  }
  if (::ftruncate(fd.get(), 0) != 0) return fail("Cannot create file: " + os_error_text(errno));
  // The lock belongs to the open file: this second descriptor keeps it past
  // the close below, until the rename (or the removal) is done.
  const UniqueFd hold(::dup(fd.get()));
  if (!hold) return fail("Cannot create file: " + os_error_text(errno));

  auto received = stream_body(response, fd.get(), final_path.parent_path(), limits,
                              [&](uint64_t r, uint64_t t) { progress.chunk(r, t); });
  if (!received) return fail(received.error());
  if (fd.close() != 0) return fail("Write error: " + os_error_text(errno));

  for (int attempt = 0;; ++attempt) {
    if (rename_no_replace(part.path, final_path) == 0) break;
    if (errno != EEXIST || attempt == kRenameAttempts)
      return fail("Could not finalize download: " + os_error_text(errno));
    final_path = free_path(final_path);
  }
  part.keep = true;
  progress.send(received.value(), response.announced_total(), true);
  return final_path;
}

MappedBytes::MappedBytes(MappedBytes&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}

MappedBytes& MappedBytes::operator=(MappedBytes&& o) noexcept {
  if (this != &o) {
    if (data_) ::munmap(data_, size_);
    data_ = std::exchange(o.data_, nullptr);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

MappedBytes::~MappedBytes() {
  if (data_) ::munmap(data_, size_);
}

Result<MappedBytes> DownloadedFile::map() const {
  if (size == 0) return MappedBytes();
  void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (data == MAP_FAILED)
    return fail("Not enough memory to open the downloaded file (" + std::to_string(size) + " bytes).");
  ::madvise(data, static_cast<size_t>(size), MADV_SEQUENTIAL);
  return MappedBytes(data, static_cast<size_t>(size));
}

Result<DownloadedFile> temp_download(HttpResponse& response, const std::filesystem::path& folder,
                                     const ChunkProgress& on_chunk, const DiskLimits& limits) {
  auto fd = unnamed_file(folder);
  if (!fd) return fail(fd.error());
  auto received = stream_body(response, fd.value().get(), folder, limits, on_chunk);
  if (!received) return fail(received.error());
  return DownloadedFile{std::move(fd.value()), received.value()};
}

}  // namespace brevanta
