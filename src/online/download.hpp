#pragma once
// Consuming a response body: into memory, optionally capped, or onto disk
// (a ".part" file that a rename moves into place, or an unnamed file that
// vanishes with its last handle). One progress call per chunk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/unique_fd.hpp"
#include "online/http_client.hpp"
#include "online/progress.hpp"

namespace brevanta {

// Every downloaded file stops here: packs with their own text, other files
// with kFileTooLargeMessage.
inline constexpr uint64_t kPackDownloadLimit = 6442450944;  // 6 GiB
inline constexpr uint64_t kFileDownloadLimit = kPackDownloadLimit;
// Downloads stop before the free space drops below this, as unpacking does.
inline constexpr uint64_t kDownloadKeepFree = uint64_t{128} << 20;

inline constexpr std::string_view kPackTooLargeMessage = "This pack is too large to download.";
inline constexpr std::string_view kFileTooLargeMessage = "This file is too large to download.";
inline constexpr std::string_view kDownloadDiskFullMessage = "Stopped downloading: the disk is nearly full.";

// "Download failed (HTTP 404)": how the download commands report a status
// outside 200..299.
std::string download_failed_status(const HttpResponse& response);

using ChunkProgress = std::function<void(uint64_t received, uint64_t total)>;

// The whole body. A body longer than `limit` (strictly) fails with
// "This pack is too large to download." as soon as it is known; a broken
// transfer with "Download interrupted: {}"; a body that does not match its
// Content-Length with "Download incomplete: …". The buffer never grows by what
// the response announces, only by what arrives.
Result<std::string> memory_download(HttpResponse& response, const ChunkProgress& on_chunk,
                                    std::optional<uint64_t> limit = std::nullopt);

struct DiskLimits {
  uint64_t max_bytes = kFileDownloadLimit;
  std::string_view too_large = kFileTooLargeMessage;
  uint64_t keep_free_bytes = kDownloadKeepFree;  // of the file system being written
};

// Streams the body into "<final>.sng.part" beside the free path of `wanted`
// (its extension replaced by "sng.part"), then renames it to that free path,
// which is returned. Emits one event per chunk and a final one with done set.
// A name taken while the body arrived is not replaced: the next free one is
// used. A failed download removes its .part file. Errors beside the memory
// download's: the cap's text, kDownloadDiskFullMessage, "Cannot create file: …",
// "Write error: …".
Result<std::filesystem::path> file_download(HttpResponse& response, const std::filesystem::path& wanted,
                                            const ProgressReporter& progress, const DiskLimits& limits = {});

// Read-only view of a downloaded file, mapped so that installing it costs no
// heap memory of its size.
class MappedBytes {
 public:
  MappedBytes() = default;
  MappedBytes(void* data, size_t size) : data_(data), size_(size) {}
  MappedBytes(MappedBytes&& o) noexcept;
  MappedBytes& operator=(MappedBytes&& o) noexcept;
  MappedBytes(const MappedBytes&) = delete;
  MappedBytes& operator=(const MappedBytes&) = delete;
  ~MappedBytes();
  std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

// A body held in an unnamed file of the folder it was downloaded into.
struct DownloadedFile {
  UniqueFd fd;
  uint64_t size = 0;
  // Fails with "Not enough memory to open the downloaded file (… bytes)."
  Result<MappedBytes> map() const;
};

// Streams the body into an unnamed file in `folder` (nothing is left behind,
// whatever happens), with the same caps, checks and texts as file_download.
Result<DownloadedFile> temp_download(HttpResponse& response, const std::filesystem::path& folder,
                                     const ChunkProgress& on_chunk, const DiskLimits& limits = {});

}  // namespace brevanta
