#include "song/setlist.hpp"

namespace brevanta {

std::optional<Setlist> read_setlist(const json::Value& v) {
  json::ObjectReader r(v);
  Setlist s;
  if (!r.has("id") || !r.has("name")) return std::nullopt;
  r.text("id", s.id);
  r.text("name", s.name);
  r.text_list("songIds", s.songIds);
  // An explicit null is a value the pages sent; keep it like any other.
  r.custom("rules", [&](const json::Value& rules) {
    s.rules = json::to_compact(rules);
    return true;
  });
  if (!r.ok()) return std::nullopt;
  return s;
}

std::optional<std::vector<Setlist>> read_setlists(const json::Value& v) {
  return json::read_list<Setlist>(v, read_setlist);
}

}  // namespace brevanta
