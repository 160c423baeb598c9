#pragma once
// The fallback for archives the in-process reader cannot unpack: 7z, bsdtar,
// tar, unar and unrar from the search path, tried in that order, each started
// without a shell and waited for. The first to exit with status 0 wins.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brevanta {

struct UnpackerCommand {
  std::string program;
  std::vector<std::string> args;
};

// The programs and their arguments for archive A and target folder D.
std::vector<UnpackerCommand> unpacker_commands(const std::filesystem::path& archive,
                                               const std::filesystem::path& target);

enum class ExternalOutcome {
  Unpacked,   // one program exited with 0
  NoneWorked, // none could be started or none exited with 0
  DiskFull,   // a program was stopped because free space fell below the reserve
};

// `search_path` is a PATH-style list of folders. While a program runs, the
// free space of the target's file system is watched; below `keep_free_bytes`
// the program is killed. After a success every symbolic link and special file
// the program left in the target is removed, so none reaches the library.
ExternalOutcome run_external_unpackers(const std::filesystem::path& archive, const std::filesystem::path& target,
                                       const std::string& search_path, uint64_t keep_free_bytes);

}  // namespace brevanta
