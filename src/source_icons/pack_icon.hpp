#pragma once
// Guessing a source icon key for a setlist pack from its name.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "source_icons/icon_index.hpp"
#include "source_icons/sources_list.hpp"

namespace brevanta {

// ASCII letters and digits only, letters lower-cased; anything inside (...)
// or [...] is dropped. "Guitar Hero III: Legends of Rock (Wii) [DLC]" gives
// "guitarheroiiilegendsofrock".
std::string normalise_title(std::string_view text);

// Normalised title → icon key: the index's titles first, in its order, then the
// cached source list's; a title already present keeps its key.
using TitleMap = std::unordered_map<std::string, std::string>;
TitleMap build_title_map(const IconIndex& index, std::span<const SourceLine> sources);

// The key of the first pack-name fragment found in the normalised name.
std::optional<std::string_view> pack_name_key(std::string_view normalised_name);

// The entry's own icon, else the list's default key, else the pack-name
// table, else the title map for the whole name, the part before its first
// " - " and the part before its first ": ".
std::optional<std::string> guess_pack_icon(std::string_view name, std::string_view own_icon,
                                           std::string_view default_key, const TitleMap& titles);

}  // namespace brevanta
