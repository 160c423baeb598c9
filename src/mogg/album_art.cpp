/*
 * Finds a song's album art and returns it as a data URL, choosing the source by what the path is:
 * a named member of a .sng file, a package texture decoded and re-encoded as PNG, or an album
 * image inside a folder. album_art_data_url picks the branch, and every branch turns any failure
 * into nullopt, so callers get art or nothing. The MIME type comes from the extension of the
 * member or file name, except for package textures, which are always labelled PNG.
 */
#include "mogg/album_art.hpp"

#include <array>

#include "chart/input_file.hpp"
#include "mogg/data_url.hpp"
#include "mogg/preview_files.hpp"
#include "mogg/sng_path.hpp"
#include "mogg/texture.hpp"
#include "sng/sng_member.hpp"
#include "stfs/package.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

// Tried exactly as written, in this order.
constexpr std::array<std::string_view, 4> kFolderArtNames{"album.png", "album.jpg", "album.jpeg", "album.webp"};

std::optional<std::string> folder_art(const fs::path& folder) {
  for (const std::string_view name : kFolderArtNames) {
    const auto file = InputFile::open(folder / name);
    if (!file) continue;
    // The first file that opens decides, whatever its size.
    if (file->size() > kFolderArtCap) return std::nullopt;
    // Asking for one byte past the cap catches a file that grew after size() was checked: with the
    // 8 MiB cap, a read that returns 8 MiB + 1 bytes is refused below, while a failed read lets
    // the next name try.
    const auto bytes = file->read_head(kFolderArtCap + 1);
    if (!bytes) continue;
    if (bytes->size() > kFolderArtCap) return std::nullopt;
    return data_url(image_mime_type(name), *bytes);
  }
  return std::nullopt;
}

std::optional<std::string> sng_art(const fs::path& path, std::string_view member) {
  const auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  const auto index = read_sng_index(*file);
  if (!index) return std::nullopt;
  const auto bytes = extract_sng_member(*file, *index, member);
  if (!bytes) return std::nullopt;
  return data_url(image_mime_type(member), *bytes);
}

}  // namespace

// Anything that is not webp or png is labelled JPEG, including names with no extension; for
// example "cover.PNG" lowers to "png" and gives image/png.
std::string_view image_mime_type(std::string_view name) {
  const std::string extension = lower_extension(name);
  if (extension == "webp") return "image/webp";
  if (extension == "png") return "image/png";
  return "image/jpeg";
}

std::optional<std::string> package_art_data_url(std::string_view package_bytes, std::string_view art_path) {
  const auto package = stfs::open_package(package_bytes);
  if (!package) return std::nullopt;
  const auto texture = stfs::find_and_read_file(*package, stfs::list_files(*package), art_path);
  if (!texture) return std::nullopt;
  const auto png = texture_to_png(*texture);
  if (!png) return std::nullopt;
  return data_url("image/png", *png);
}

std::optional<std::string> album_art_data_url(const fs::path& path, const std::optional<std::string>& art_path) {
  if (art_path) {
    // An .sng path is recognised by its name alone; any other path with an art_path is read whole
    // into memory and treated as a package.
    if (is_sng_path(path)) return sng_art(path, *art_path);
    const auto bytes = read_regular_file(path);
    if (!bytes) return std::nullopt;
    return package_art_data_url(*bytes, *art_path);
  }
  std::error_code ec;
  // With no art_path, only a folder can have art; the error_code form makes an unreadable path
  // count as not a folder instead of throwing.
  if (fs::is_directory(path, ec)) return folder_art(path);
  return std::nullopt;
}

}  // namespace brevanta
