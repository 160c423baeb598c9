/*
 * Holds a named setlist with its song ids and an optional rule set kept as raw JSON text, and
 * writes one setlist or a list of them through any writer type W.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace brevanta {

struct Setlist {
  std::string id;
  std::string name;
  std::vector<std::string> songIds;
  // The pages' rule set, kept as the compact JSON text they sent; never interpreted here.
  std::optional<std::string> rules;

  bool operator==(const Setlist&) const = default;
};

template <class W>
void write_setlist(W& w, const Setlist& s) {
  w.StartObject();
  json::key(w, "id"), json::string(w, s.id);
  json::key(w, "name"), json::string(w, s.name);
  json::key(w, "songIds"), json::string_array(w, s.songIds);
  // A setlist without rules leaves the key out. An explicit null that was read in was stored as
  // the text "null", so it is written back as null.
  if (s.rules) {
    json::key(w, "rules");
    json::raw_json(w, *s.rules);
  }
  w.EndObject();
}

template <class W>
void write_setlists(W& w, const std::vector<Setlist>& list) {
  w.StartArray();
  for (const auto& s : list) write_setlist(w, s);
  w.EndArray();
}

std::optional<Setlist> read_setlist(const json::Value& v);
std::optional<std::vector<Setlist>> read_setlists(const json::Value& v);

}  // namespace brevanta
