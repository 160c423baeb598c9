#pragma once
// Names that downloads get on disk: cleaned download names and cleaned 7z
// entry paths, safe on every file system the library may live on.
#include <string>
#include <string_view>
#include <vector>

namespace brevanta {

// Quote, * / : < > ? \ | and characters below U+0020 become "_"; white space,
// then leading and trailing dots, then white space again are trimmed; empty
// becomes `empty_name`; at most `max_bytes` bytes of whole characters remain
// (file systems count bytes: 84 CJK characters are 252), and a cut leaves no
// trailing white space or dot.
std::string clean_file_name(std::string_view name, std::string_view empty_name, size_t max_bytes);

// The folder an archive is unpacked into: the download name without its last
// extension, cleaned (empty gives "chart", at most 150 bytes).
std::string download_folder_name(std::string_view file_name);

// The whole download name cleaned the same way, for files kept as they are.
std::string download_file_name(std::string_view file_name);

// A 7z entry name as path pieces below the target: split at "/" and "\",
// "", "." and ".." dropped (never resolved), forbidden characters replaced,
// trailing dots and spaces removed, reserved device names prefixed with "_".
std::vector<std::string> seven_zip_entry_pieces(std::string_view stored_name);

}  // namespace brevanta
