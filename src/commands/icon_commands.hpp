#pragma once
#include "commands/command.hpp"
#include "source_icons/source_icon.hpp"

namespace brevanta {

// get_source_icon {icon}: an icon file that is not cached yet is fetched from
// the icon repository and kept in the cache.
Answer get_source_icon(CommandContext& c, const Args& a);

// The same body with the repository fetch passed in; it never fails apart
// from argument errors.
Answer get_source_icon_with(CommandContext& c, const Args& a, const FetchIcon& fetch);

}  // namespace brevanta
