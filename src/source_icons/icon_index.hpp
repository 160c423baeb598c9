#pragma once
// The icon index compiled into the program: icon key → image file name in the
// icon repository and readable title.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brevanta {

struct IconIndexEntry {
  std::string key;    // lower case
  std::string file;   // may be empty: no known image
  std::string title;  // may be empty
};

struct IconIndex {
  std::vector<IconIndexEntry> rows;  // in the data file's order
  std::unordered_map<std::string, size_t> by_key;

  const IconIndexEntry* find(std::string_view key) const;
};

// A text that is not an object of {file, title} objects gives an empty index.
IconIndex parse_icon_index(std::string_view json_text);

// Parsed on first use and never changed afterwards.
const IconIndex& embedded_icon_index();

// The compiled-in data file (data/source-icon-index.json).
std::string_view embedded_icon_index_json();

}  // namespace brevanta
