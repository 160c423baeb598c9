#pragma once
#include "commands/command.hpp"

namespace brevanta {

// search_rhythmverse {query, page, instrument, year, genre} → {"total":N,"songs":[...]}.
Answer search_rhythmverse(CommandContext& c, const Args& a);
// preview_rhythmverse {downloadUrl} → {"urls":[...],"offsetMs":N}.
Answer preview_rhythmverse(CommandContext& c, const Args& a);
// download_rhythmverse {fileId, downloadUrl, fileName, destDir} → the new Songs.
Answer download_rhythmverse(CommandContext& c, const Args& a);

}  // namespace brevanta
