#pragma once
#include "commands/command.hpp"
#include "source_icons/source_icon.hpp"

namespace brevanta {

// The body of get_source_icon {icon} with the repository fetch passed in; it
// never fails apart from argument errors. The command's table row is added
// together with the HTTP fetch of one icon file, as a body that calls this
// with that fetch.
Answer get_source_icon_with(CommandContext& c, const Args& a, const FetchIcon& fetch);

}  // namespace brevanta
