/*
 * Declares the setlist command bodies that the command table binds to their names.
 */
#pragma once
#include "commands/command.hpp"

namespace brevanta {

Answer export_setlist_command(CommandContext& c, const Args& a);
Answer import_setlist_command(CommandContext& c, const Args& a);
Answer get_setlist_catalog(CommandContext& c, const Args& a);
Answer download_setlist_pack_command(CommandContext& c, const Args& a);

}  // namespace brevanta
