/*
 * Declares the settings command bodies that the command table binds to their names.
 */
#pragma once
#include "commands/command.hpp"

namespace brevanta {

Answer get_settings(CommandContext& c, const Args& a);
Answer set_library_paths(CommandContext& c, const Args& a);
Answer set_download_path(CommandContext& c, const Args& a);
Answer set_preview_volume(CommandContext& c, const Args& a);

}  // namespace brevanta
