#pragma once
// The icon cache's refresh, once per start: the source list is fetched again,
// and every icon file of the repository that the cache lacks is downloaded.
// Nothing is ever deleted, and a cached file is never fetched again.
#include <cstddef>
#include <filesystem>

#include "online/hosts.hpp"

namespace brevanta {

inline constexpr unsigned kIconListingPages = 20;  // of 100 entries each
inline constexpr size_t kIconDownloadsAtOnce = 16;

// Runs to the end on the calling thread (its downloads on worker threads of
// its own) and reports nothing: every failure only leaves the cache as it was.
void refresh_source_icons(const std::filesystem::path& config_dir, const Hosts& hosts);

// The same in the background, on a detached thread that holds copies of
// what it needs; start-up returns at once, and an exit abandons it.
void start_source_icon_refresh(const std::filesystem::path& config_dir, const Hosts& hosts);

}  // namespace brevanta
