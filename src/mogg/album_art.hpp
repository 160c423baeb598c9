#pragma once
// A song's album art as a data URL for the pages: a folder's album file, a
// .sng member, or a package texture converted to PNG.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevanta {

// Folder art larger than this is not sent to the pages.
inline constexpr uint64_t kFolderArtCap = uint64_t{8} << 20;

// "image/webp" and "image/png" by the lower-cased extension, else "image/jpeg".
std::string_view image_mime_type(std::string_view name);

// Never fails: nothing when there is no art or it cannot be read.
// - `art_path` given and `path` ends in .sng: that member, found ignoring ASCII case;
// - `art_path` given otherwise: that texture of the package at `path`, as PNG;
// - no `art_path` and `path` a folder: the first of album.png, album.jpg,
//   album.jpeg, album.webp that can be read decides; over kFolderArtCap, none.
std::optional<std::string> album_art_data_url(const std::filesystem::path& path,
                                              const std::optional<std::string>& art_path);

// The texture named `art_path` in a package held in memory, as a PNG data URL.
std::optional<std::string> package_art_data_url(std::string_view package_bytes, std::string_view art_path);

}  // namespace brevanta
