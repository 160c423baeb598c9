#pragma once
// Song metadata outside Rock Band packages: song.ini text, the metadata of .sng
// containers and the [Song] section of notes.chart all become one map of
// lower-cased keys, applied to a Song by the same rules.
#include <map>
#include <string>
#include <string_view>

#include "song/song.hpp"

namespace brevanta {

// Keys lower-cased, ascending byte order; a later equal key replaces the earlier value.
using MetadataMap = std::map<std::string, std::string>;

// Removes Unicode white space (the White_Space property, CR and NBSP included)
// from both ends.
std::string_view trim_text(std::string_view text);

// Full Unicode lower-casing; bytes that are not UTF-8 become U+FFFD first.
std::string lower_text(std::string_view text);

// "key = value" lines of any section; comments start with '#' or ';'.
// Never fails: lines that do not parse are skipped.
MetadataMap parse_metadata_map(std::string_view text);

// Fills only the fields of `song` that are still unset, so sources can be
// applied in falling priority. For each field the first of its keys that is
// present decides, even when its value is empty.
void apply_metadata(const MetadataMap& map, Song& song);

}  // namespace brevanta
