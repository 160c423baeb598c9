#pragma once
// Fetching from the public icon repository on GitLab: its source list, the
// listing of its icon folder, and single icon files. Every request carries a
// browser User-Agent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/http_client.hpp"
#include "source_icons/source_icon.hpp"

namespace brevanta {

// Icons are small images and the listing and source list small texts: a body
// beyond this is no answer of the repository's.
inline constexpr uint64_t kRepositoryBodyLimit = uint64_t{16} << 20;

std::string sources_list_url(std::string_view gitlab);
// The file name percent-encoded, so spaces, "#" or "?" in a name stay part of it.
std::string icon_file_url(std::string_view gitlab, std::string_view file_name);
std::string icon_listing_url(std::string_view gitlab, unsigned page);

// The body of a 2xx answer; nothing on a transport failure, another status, a
// broken transfer or a body beyond kRepositoryBodyLimit.
std::optional<std::string> fetch_repository_file(HttpClient& client, const std::string& url);

// get_source_icon's fetch: one icon file with a client of its own.
FetchIcon repository_icon_fetch(std::string gitlab);

}  // namespace brevanta
