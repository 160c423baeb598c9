#pragma once
// Turns downloaded bytes into songs under a destination folder: archives are
// unpacked into a new folder of their own, .sng files and packages are written
// as they are, and every song that landed is read. Existing files and folders
// are never replaced.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "online/archive_unpack.hpp"
#include "online/file_kind.hpp"
#include "song/song.hpp"

namespace brevanta {

struct ExtractOptions {
  // Caps for this archive; by default derived from its size.
  std::optional<UnpackLimits> limits;
  // Where the fallback unpackers are looked up; by default $PATH.
  std::optional<std::string> unpacker_path;
  // The caller made the target for this archive alone, so an unpacking
  // stopped by a cap may remove it again.
  bool target_is_new = false;
};

// Unpacks a 7z or RAR file into `target` (made with its parents if missing),
// in-process first, then with the external unpackers. Errors: "7z: …",
// "rar open: …", "rar header: …", "rar extract: …", "unknown archive type", or
// a cap's message (no fallback is tried after a cap stopped the unpacking).
Status extract_archive(const std::filesystem::path& archive, const std::filesystem::path& target, DownloadKind kind,
                       const ExtractOptions& options = {});

// Reads every song below an unpacked folder, in walk order, on the parallel
// pool; each song's source is `source`.
std::vector<Song> scan_unpacked_folder(const std::filesystem::path& folder, const std::string& source);

// `destination` must exist. The kind comes from the first bytes, never from
// the name. Errors: "Bad zip: …", the reader's or the system's text, or those
// of extract_archive.
Result<std::vector<Song>> install_download(std::string_view data, std::string_view file_name,
                                           const std::filesystem::path& destination, const std::string& source,
                                           const ExtractOptions& options = {});

}  // namespace brevanta
