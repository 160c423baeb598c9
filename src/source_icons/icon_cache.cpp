/*
 * Manages the on-disk icon cache: it opens the cache folder, lists and reads the cached images and
 * the source list, and stores fetched images. Filesystem errors are absorbed through error codes
 * or empty results. A name is checked with is_plain_file_name before it is joined to the cache
 * path, both when reading and when storing.
 */
#include "source_icons/icon_cache.hpp"

#include <algorithm>
#include <system_error>

#include "core/ascii_case.hpp"
#include "core/files.hpp"
#include "song/metadata.hpp"

namespace brevanta {

namespace fs = std::filesystem;

std::optional<fs::path> open_icon_cache(const fs::path& config_dir) {
  const fs::path cache = config_dir / kIconCacheFolder;
  std::error_code ec;
  fs::create_directories(cache, ec);
  // create_directories reports no error for a folder that already exists, so this check is what
  // decides; a plain file in the way also fails it.
  if (!fs::is_directory(cache, ec)) return std::nullopt;
  return cache;
}

std::vector<SourceLine> read_cached_sources(const fs::path& cache) {
  auto text = read_whole_file(cache / kSourcesListFile);
  if (!text) return {};
  return parse_sources_list(*text);
}

std::vector<std::string> cached_icon_names(const fs::path& cache) {
  std::vector<std::string> names;
  std::error_code ec;
  // An iteration error ends the listing quietly and keeps the names gathered so far.
  for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    if (equals_ignoring_ascii_case(name, kSourcesListFile)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> read_cached_icon(const fs::path& cache, std::string_view file_name) {
  if (!is_plain_file_name(file_name)) return std::nullopt;
  auto bytes = read_whole_file(cache / std::string(file_name));
  // An empty file counts as missing, so the lookup in source_icon.cpp fetches that image again.
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

void store_cached_icon(const fs::path& cache, std::string_view file_name, std::string_view bytes) {
  if (!is_plain_file_name(file_name)) return;
  // Written through a temporary file, so a reader never sees half an image.
  (void)replace_file(cache / std::string(file_name), bytes);
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace brevanta
