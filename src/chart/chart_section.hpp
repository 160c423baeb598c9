#pragma once
// The [Song] section at the top of a notes.chart file: song metadata that a
// song.ini may lack.
#include <cstddef>
#include <string>
#include <string_view>

#include "song/metadata.hpp"

namespace brevanta {

// Only this much of a chart is searched; the section stands at the top.
inline constexpr size_t kChartHeadBytes = 65536;

// Text of the first kChartHeadBytes of a chart. When the file goes on past
// `head`, a UTF-8 sequence cut at the end is dropped, so that an otherwise
// valid UTF-8 chart is not mistaken for Latin-1.
std::string decode_chart_head(std::string_view head, bool file_goes_on);

// Pairs of the first [Song] section (header matched without regard to ASCII
// case); values lose surrounding quotes. "player2" is not song metadata.
MetadataMap parse_chart_song_section(std::string_view text);

}  // namespace brevanta
