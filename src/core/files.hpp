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

// The whole file, or nothing when it is missing, not a regular file or unreadable.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Replaces the file's content: the bytes go to a fresh temporary file in the
// same folder which is then renamed over the target, so readers and crashes
// only ever see the old or the new content. A target that exists but may not be
// written is refused, as an in-place write would be.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files that replace_file left in `dir` when its process
// was killed before the rename. Only files whose writing process no longer
// exists are touched, so a write in progress elsewhere is never disturbed.
void remove_stale_temp_files(const std::filesystem::path& dir);

// UTF-8 text of a path; invalid bytes become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace brevanta
