/*
 * Declares the library, setlist, downloaded-list and notice commands, each taking the shared
 * command context and arguments and answering compact JSON.
 */
#pragma once
#include "commands/command.hpp"

namespace brevanta {

Answer scan_library(CommandContext& c, const Args& a);
Answer get_cached_songs(CommandContext& c, const Args& a);
Answer get_setlists(CommandContext& c, const Args& a);
Answer save_setlists_command(CommandContext& c, const Args& a);
Answer get_downloaded_md5s(CommandContext& c, const Args& a);
Answer take_state_notices(CommandContext& c, const Args& a);

}  // namespace brevanta
