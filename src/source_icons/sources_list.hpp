#pragma once
// The icon repository's source list: one "key'='title" per line.
#include <string>
#include <string_view>
#include <vector>

namespace brevanta {

struct SourceLine {
  std::string key;    // as written (trimmed)
  std::string title;  // trimmed, never empty
};

// Lines without the separator or with an empty title are left out; invalid
// UTF-8 becomes U+FFFD so titles can go into JSON answers.
std::vector<SourceLine> parse_sources_list(std::string_view text);

}  // namespace brevanta
