#pragma once
#include <string>

#include "commands/command.hpp"

namespace brevanta {

// Hands a folder or link to the desktop's opener (through the host bridge
// first when running in a container).
Status host_open(const std::string& target);

Answer open_song_path(CommandContext& c, const Args& a);
Answer open_url(CommandContext& c, const Args& a);
Answer delete_song(CommandContext& c, const Args& a);

}  // namespace brevanta
