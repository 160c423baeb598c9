#pragma once
// Turns a source key (a song's `icon`, a chart source, a pack icon) into an
// image and a readable title, from the icon cache and the compiled-in index.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "source_icons/icon_index.hpp"

namespace brevanta {

struct SourceIcon {
  std::optional<std::string> dataUrl;
  std::string title;  // "" when none is known
};

// Fetches one image file of the icon repository by its file name: the body of
// a 2xx answer, or nothing.
using FetchIcon = std::function<std::optional<std::string>(std::string_view file_name)>;

// Nothing when the key is empty, starts with "ugc", or neither a title nor an
// image file is known for it. A file that is not cached yet is fetched with
// `fetch` and stored in the cache; without it the answer has no data URL.
std::optional<SourceIcon> lookup_source_icon(const std::filesystem::path& config_dir, std::string_view icon,
                                             const IconIndex& index, const FetchIcon& fetch);

// null, or {"dataUrl": text or null, "title": text}.
std::string source_icon_json(const std::optional<SourceIcon>& icon);

// From the text after the file name's last ".": jpeg, gif, else png.
std::string_view icon_mime_type(std::string_view file_name);

}  // namespace brevanta
