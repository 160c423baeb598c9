#pragma once
// What can be learnt from the start of a chart's .sng file on the file store:
// its source icon key and its preview stems. Both read only slices of the file
// and never fail; anything that goes wrong gives the empty answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mogg/preview_files.hpp"
#include "online/hosts.hpp"

namespace brevanta {

inline constexpr uint64_t kChorusSourceBytes = 64 * 1024;
inline constexpr uint64_t kChorusPreviewIndexBytes = 256 * 1024;
inline constexpr uint64_t kChorusPreviewStemBytes = 8 * 1024 * 1024;

// The trimmed metadata value "icon", when the header and metadata fit in the
// first 64 KiB and the value is not blank.
std::optional<std::string> chorus_chart_source_icon(const Hosts& hosts, std::string_view md5);

// The chosen stems (the song stems, else the preview stem, else the first
// audio member), at most 8 MiB of each, unmasked, as data URLs; a stem that
// would take the answer past kPreviewSizeCap is skipped. Playback starts at
// the metadata's preview_start_time.
Preview chorus_chart_preview(const Hosts& hosts, std::string_view md5);

// preview_start_time as whole milliseconds: fractions dropped, negative and
// unreadable values as 0.
uint64_t preview_start_ms(std::string_view value);

}  // namespace brevanta
