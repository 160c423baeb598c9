#pragma once
#include "commands/command.hpp"

namespace brevanta {

// search_chorus {query, page, instrument} → {"found":N,"data":[ChorusChart...]}.
Answer search_chorus(CommandContext& c, const Args& a);
// chorus_chart_source {md5} → the chart's source icon key or null.
Answer chorus_chart_source(CommandContext& c, const Args& a);
// preview_chorus_chart {md5} → {"urls":[...],"offsetMs":N}.
Answer preview_chorus_chart(CommandContext& c, const Args& a);
// download_chart {md5, filename, destDir, noVideo} → the new Song.
Answer download_chart(CommandContext& c, const Args& a);

}  // namespace brevanta
