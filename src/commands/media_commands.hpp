#pragma once
#include "commands/command.hpp"

namespace brevanta {

// get_preview_audio {path, previewStartMs} → {"urls": [...], "offsetMs": N}.
Answer get_preview_audio(CommandContext& c, const Args& a);
// get_album_art {path, artPath} → a data URL or null.
Answer get_album_art(CommandContext& c, const Args& a);

}  // namespace brevanta
