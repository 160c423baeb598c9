/*
 * Parses the compiled-in icon index JSON into rows plus a map from key to row position, and
 * answers lookups by exact key.
 */
#include "source_icons/icon_index.hpp"

#include "core/json.hpp"

namespace brevanta {

const IconIndexEntry* IconIndex::find(std::string_view key) const {
  auto it = by_key.find(std::string(key));
  // by_key stores positions in rows, so rows must not be reordered or erased after parsing.
  return it == by_key.end() ? nullptr : &rows[it->second];
}

IconIndex parse_icon_index(std::string_view json_text) {
  auto doc = json::parse(json_text);
  if (!doc || !doc->IsObject()) return {};
  const json::Value& root = *doc;
  IconIndex index;
  for (const auto& member : root.GetObject()) {
    IconIndexEntry entry;
    entry.key.assign(member.name.GetString(), member.name.GetStringLength());
    json::ObjectReader r(member.value);
    r.text("file", entry.file);
    r.text("title", entry.title);
    // One malformed entry empties the whole index instead of dropping only that entry.
    if (!r.ok()) return {};
    // A repeated key keeps its first row, as a map built in file order would.
    if (index.by_key.emplace(entry.key, index.rows.size()).second) index.rows.push_back(std::move(entry));
  }
  return index;
}

const IconIndex& embedded_icon_index() {
  static const IconIndex index = parse_icon_index(embedded_icon_index_json());
  return index;
}

}  // namespace brevanta
