#pragma once
// Consuming a response body: into memory, optionally capped, or into a
// ".part" file that a rename moves into place. One progress call per chunk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "online/http_client.hpp"
#include "online/progress.hpp"

namespace brevanta {

// Packs are held in memory whole before they are installed.
inline constexpr uint64_t kPackDownloadLimit = 6442450944;  // 6 GiB
// Downloads stop before the free space drops below this, as unpacking does.
inline constexpr uint64_t kDownloadKeepFree = uint64_t{128} << 20;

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
  uint64_t keep_free_bytes = kDownloadKeepFree;  // of the file system being written
};

// Streams the body into "<final>.sng.part" beside the free path of `wanted`
// (its extension replaced by "sng.part"), then renames it to that free path,
// which is returned. Emits one event per chunk and a final one with done set.
// A name taken while the body arrived is not replaced: the next free one is
// used. A failed download removes its .part file. Errors beside the memory
// download's: kDownloadDiskFullMessage, "Cannot create file: …", "Write error: …".
Result<std::filesystem::path> file_download(HttpResponse& response, const std::filesystem::path& wanted,
                                            const ProgressReporter& progress, const DiskLimits& limits = {});

}  // namespace brevanta
