#pragma once
// In-process unpacking with libarchive into a target folder, entry by entry,
// streamed to disk. Only regular files and folders are written, and only
// inside the target: absolute names and names that climb out through ".."
// are passed over, symbolic and hard links are refused, and so is every later
// entry below a refused link's name. Caps stop archive bombs before the disk
// fills.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevanta {

struct UnpackLimits {
  uint64_t max_total_bytes;  // of all files written
  uint64_t max_entries;      // entries read, of any kind
  uint64_t keep_free_bytes;  // stop before the file system's free space drops below this
};

// At least 4 GiB and 32 times the archive (charts, audio and images hardly
// compress, bombs compress a thousandfold), 200,000 entries, 128 MiB kept free.
UnpackLimits default_unpack_limits(uint64_t archive_bytes);

enum class ArchiveFormat {
  Zip,       // names kept, "/" and "\" separate, ".." resolved within the target
  SevenZip,  // names cleaned piece by piece (".." dropped, device names escaped)
  Rar,       // as ZIP; folder entries are not created (files make their own)
};

// Place: the unpacked result could not be moved into the target.
enum class UnpackStage { Open, Header, Data, Write, Limit, Place };

struct UnpackError {
  UnpackStage stage;
  std::string text;  // the reader's or the system's message, or a limit message
};

std::optional<UnpackError> unpack_archive_memory(std::string_view data, ArchiveFormat format,
                                                 const std::filesystem::path& target, const UnpackLimits& limits);
std::optional<UnpackError> unpack_archive_file(const std::filesystem::path& archive, ArchiveFormat format,
                                               const std::filesystem::path& target, const UnpackLimits& limits);

// Whether the file system holding `folder` has fewer than `keep_free` bytes
// available (false when that cannot be told).
bool disk_nearly_full(const std::filesystem::path& folder, uint64_t keep_free);

inline constexpr std::string_view kDiskNearlyFullMessage = "Stopped unpacking: the disk is nearly full.";

}  // namespace brevanta
