#pragma once
// The fallback for archives the in-process reader cannot unpack: 7z, bsdtar,
// tar, unar and unrar from the search path, tried in that order, each started
// without a shell and waited for. The first to exit with status 0 wins.
//
// Each program runs in a fresh private folder of its own, removed with all it
// holds when the program fails, so nothing one program left (a link to "/",
// a half-written file) is ever seen by the next one or by the library. Where
// the kernel has Landlock, the program may write below that folder only, so
// following a link its own archive made leads nowhere either.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace brevanta {

struct UnpackerCommand {
  std::string program;
  std::vector<std::string> args;
};

// The programs and their arguments for archive A and target folder D.
std::vector<UnpackerCommand> unpacker_commands(const std::filesystem::path& archive,
                                               const std::filesystem::path& target);

// `search_path` is a PATH-style list of folders; the private folders are made
// under `staging_root`. While a program runs, the free space of that file
// system is watched; below `keep_free_bytes` the program is killed. The first
// program to exit with 0 hands its folder to `accept` (which checks and moves
// the content out), and that answer is the result. Nothing when no program
// was found or none exited with 0; else the answer, the disk-full message, or
// the error of making a private folder.
std::optional<Status> run_external_unpackers(const std::filesystem::path& archive,
                                             const std::filesystem::path& staging_root, const std::string& search_path,
                                             uint64_t keep_free_bytes,
                                             const std::function<Status(const std::filesystem::path&)>& accept);

}  // namespace brevanta
