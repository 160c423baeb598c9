#pragma once
// Whole-file reads and crash-safe whole-file replacement.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brevanta {

// "Permission denied (os error 13)": the system's text and its number.
std::string os_error_text(int errnum);

// Which file a path named and in what state: a write by anyone (a rename
// over it or an in-place change) gives a different stamp.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a path names (links followed), or nothing when it is missing or not a regular file.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

struct StampedRead {
  enum class Kind { Missing, Read, Refused } kind = Kind::Missing;
  std::string bytes;    // Read
  FileStamp stamp;      // Read
  std::string refusal;  // Refused: why, in the system's words or "not a regular file"
};

// Reads a whole regular file. Opens without blocking and checks the type
// first, so a FIFO or device under the name can never hang the caller.
StampedRead read_stamped(const std::filesystem::path& path);

// The whole file, or nothing when it is missing, not a regular file or unreadable.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Replaces the file's content: the bytes go to a fresh temporary file in the
// same folder which is then renamed over the target, so readers and crashes
// only ever see the old or the new content. A target that exists but may not be
// written is refused, as an in-place write would be.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

// The file a chain of symbolic links at `path` ends at (relative links are
// taken from their own folder); `path` itself when it is no link. Fails on a
// loop or a chain longer than the system allows.
Result<std::filesystem::path> link_target(const std::filesystem::path& path);

// An exclusive advisory lock on a folder, shared by every process that takes
// it: held for the life of the value. Taking it waits; a file system without
// locks gives an unlocked value rather than an error.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& dir);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  int fd_ = -1;
};

// Removes the temporary files that replace_file left in `dir` when its process
// was killed before the rename. Only files whose writing process no longer
// exists are touched, so a write in progress elsewhere is never disturbed.
void remove_stale_temp_files(const std::filesystem::path& dir);

// The local time as "20261213-071502", for names of files set aside.
std::string local_time_stamp();

// UTF-8 text of a path; invalid bytes become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace brevanta
