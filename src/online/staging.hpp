#pragma once
// Private folders for unpacking. Every unpack attempt (the in-process reader,
// each external program) writes into a fresh folder of its own outside the
// library, so a failed attempt can neither leave anything behind nor plant a
// link a later attempt writes through. Only a checked result is moved into
// the target.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace brevanta {

// Where private unpack folders are made: $TMPDIR when set, else /tmp. Not a
// library folder, so a scan never lists a half-unpacked song.
std::filesystem::path default_staging_root();

// A fresh folder "{prefix}XXXXXX" under a root (mkdtemp, mode 0700), removed
// with everything in it when this goes away.
class StagingFolder {
 public:
  static Result<StagingFolder> make(const std::filesystem::path& root, std::string_view prefix = "brevanta-unpack-");
  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Removes a file, a link or a folder with everything below it. Links are
// removed, never followed; folders an archive made unreadable are opened up
// first; any depth works with a few descriptors. Best effort: it stops at the
// first entry that cannot be removed.
void remove_tree(const std::filesystem::path& path);

// Folders nested deeper than this below an unpacked folder are dropped.
inline constexpr int kMaxUnpackDepth = 64;

// Keeps only what may enter a library: folders, and regular files that have
// no other name (a hard link could tie a song file to one of the user's).
// Symbolic links, hard-linked files, devices, pipes and sockets are dropped,
// and so is everything deeper than kMaxUnpackDepth. Set-id and sticky bits
// are cleared, and the owner may read everything and enter every folder.
// Names are taken as they are: on Linux "\" is a character, never a separator.
Status clean_unpacked(const std::filesystem::path& folder);

// Moves everything in `staged` into the existing folder `target`, one name at
// a time: renamed on one file system, else copied (stopping before the
// target's file system has less than `keep_free_bytes` free). A name that is
// already in the target is an error; on any error, what this call placed is
// removed again.
Status move_into(const std::filesystem::path& staged, const std::filesystem::path& target, uint64_t keep_free_bytes);

}  // namespace brevanta
