#pragma once
#include "commands/command.hpp"

namespace brevanta {

Answer export_setlist_command(CommandContext& c, const Args& a);
Answer get_setlist_catalog(CommandContext& c, const Args& a);

}  // namespace brevanta
