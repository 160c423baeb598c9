#pragma once
// Where downloads land: the destination folder, free names beside what is
// already there, and new files and folders that never replace anything.
#include <filesystem>
#include <span>
#include <string_view>

#include "core/result.hpp"

namespace brevanta {

// Creates the folder and any missing parents; an existing folder is fine. The
// error is the system's text.
Status create_destination(const std::filesystem::path& folder);

// The wanted path when nothing at all is there (not even a dangling link),
// else the first free "stem (n).ext" beside it, n = 2, 3, … The stem is the
// name before its last ".", the extension that "." and what follows.
std::filesystem::path free_path(const std::filesystem::path& wanted);
// The same, also passing over the paths in `claimed` (names that other
// running downloads are still writing).
std::filesystem::path free_path(const std::filesystem::path& wanted, std::span<const std::filesystem::path> claimed);

// Writes the bytes to a new file at the free path of `wanted`. The file is
// created exclusively, so a name taken meanwhile by another install moves on
// to the next free one; a failed write removes the partial file. The error is
// the system's text.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& wanted, std::string_view bytes);

// Makes a new, empty folder at the free path of `wanted`, the same way.
Result<std::filesystem::path> create_free_folder(const std::filesystem::path& wanted);

// Writes all bytes to an open descriptor; the error is the system's text.
Status write_all(int fd, std::string_view bytes);

}  // namespace brevanta
