#pragma once
// The "source-icons" folder in the config folder: a mirror of the icon
// repository's image files plus its source list, "sources.txt". It only grows.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source_icons/sources_list.hpp"

namespace brevanta {

inline constexpr const char* kIconCacheFolder = "source-icons";
inline constexpr const char* kSourcesListFile = "sources.txt";

// The cache folder, created with its parents; nothing when it cannot be made
// (everything then works without a cache).
std::optional<std::filesystem::path> open_icon_cache(const std::filesystem::path& config_dir);

// The usable lines of the cached source list; none when it is missing.
std::vector<SourceLine> read_cached_sources(const std::filesystem::path& cache);

// Names of the cached image files (sources.txt left out), in byte order so a
// lookup that several names match always picks the same one.
std::vector<std::string> cached_icon_names(const std::filesystem::path& cache);

// The cached file's bytes when it exists and is not empty.
std::optional<std::string> read_cached_icon(const std::filesystem::path& cache, std::string_view file_name);

// Writes a fetched image under its name; failures are dropped (the cache is
// only a help). Names that could leave the folder are refused.
void store_cached_icon(const std::filesystem::path& cache, std::string_view file_name, std::string_view bytes);

// A single path component: not empty, no '/', not "." or "..".
bool is_plain_file_name(std::string_view name);

}  // namespace brevanta
