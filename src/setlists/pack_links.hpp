#pragma once
// What a setlist pack's link is, and the names a pack's files get on disk.
#include <string>
#include <string_view>
#include <vector>

namespace brevanta {

enum class PackLinkKind {
  Mega,         // only a browser can fetch it
  DriveFolder,  // ".../folders/<id>"
  DriveFile,    // any other Drive or Docs link (it may still lack a file id)
  Mediafire,
  Direct,  // ends in .zip, .sng, .7z or .rar before any query or fragment
  Other,   // handed to the browser
};

// Substring tests on the lower-cased link, in this order: MEGA, Drive/Docs
// (folder or file), MediaFire, direct archive or song file.
PackLinkKind classify_pack_link(std::string_view url);

// The run of [A-Za-z0-9_-] right after the first "/folders/"; may be empty.
std::string drive_folder_id(std::string_view url);

// Maximal runs of [A-Za-z0-9_-] in a folder page that are 25 to 50 characters
// long and are not the folder's own id; repeats dropped, page order kept.
std::vector<std::string> drive_folder_candidates(std::string_view page, std::string_view folder_id);

// A pack label cleaned into a file or folder name: the whole label (not its
// stem), "pack" when nothing is left, at most 120 characters.
std::string pack_file_name(std::string_view label);

}  // namespace brevanta
