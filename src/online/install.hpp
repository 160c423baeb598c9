#pragma once
// Turns downloaded bytes into songs under a destination folder: archives are
// unpacked into a new folder of their own, .sng files and packages are written
// as they are, any other file goes into a new folder of its own (named after
// its stem), and every song that landed is read. Nothing but a song container
// lands loose in the destination, so a plain song.ini can never make the
// destination itself a song. Existing files and folders are never replaced.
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
  // Where each unpack attempt gets its private folder; by default
  // default_staging_root().
  std::optional<std::filesystem::path> staging_root;
  // The caller made the target for this archive alone, so an unpacking
  // stopped by a cap may remove it again.
  bool target_is_new = false;
};

// Unpacks a 7z or RAR file into `target` (made with its parents if missing),
// in-process first, then with the external unpackers. Each attempt writes into
// a private folder of its own outside the target; the first that works is
// checked (only folders and regular files with one name stay) and moved into
// the target, so a failed attempt leaves nothing, and a target made here is
// removed again when nothing worked. Errors: "7z: …", "rar open: …",
// "rar header: …", "rar extract: …", "unknown archive type", a cap's message
// (no fallback is tried after a cap stopped the unpacking), or the system's
// text when the result could not be moved into the target.
Status extract_archive(const std::filesystem::path& archive, const std::filesystem::path& target, DownloadKind kind,
                       const ExtractOptions& options = {});

// Reads every song below an unpacked folder, in walk order, on the parallel
// pool; each song's source is `source`.
std::vector<Song> scan_unpacked_folder(const std::filesystem::path& folder, const std::string& source);

// `destination` must exist. The kind comes from the first bytes, never from
// the name. ZIP archives are unpacked the same private way; a failed one
// leaves nothing. Errors: "Bad zip: …", the reader's or the system's text, or those
// of extract_archive.
Result<std::vector<Song>> install_download(std::string_view data, std::string_view file_name,
                                           const std::filesystem::path& destination, const std::string& source,
                                           const ExtractOptions& options = {});

}  // namespace brevanta
