#pragma once
// Three-way merges of state lists. `base` is what a process last knew of a
// list (each record's key and a hash of its content), `mine` the list it
// holds now and `theirs` the newer list another writer left in the meantime.
// The result keeps both sides' changes; where both changed one record, mine
// wins, and a record one side changed is never dropped by the other side's
// delete.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/settings.hpp"
#include "song/download_record.hpp"
#include "song/setlist.hpp"
#include "song/song.hpp"

namespace brevanta {

using RecordPrints = std::unordered_map<std::string, uint64_t>;

// Songs are one per id and path, setlists one per id, download records one per path.
std::string record_key(const Song& s);
std::string record_key(const Setlist& s);
std::string record_key(const DownloadRecord& r);
uint64_t record_hash(const Song& s);
uint64_t record_hash(const Setlist& s);
uint64_t record_hash(const DownloadRecord& r);

template <class T>
RecordPrints prints_of(const std::vector<T>& list) {
  RecordPrints prints;
  prints.reserve(list.size());
  for (const T& r : list) prints.emplace(record_key(r), record_hash(r));
  return prints;
}

// Theirs in their order with my changes applied, then my additions in my order.
template <class T>
std::vector<T> merge_records(const RecordPrints& base, const std::vector<T>& mine, const std::vector<T>& theirs) {
  std::unordered_map<std::string, const T*> mine_by_key;
  for (const T& m : mine) mine_by_key.emplace(record_key(m), &m);
  auto base_hash = [&](const std::string& key) -> const uint64_t* {
    auto it = base.find(key);
    return it == base.end() ? nullptr : &it->second;
  };
  std::vector<T> out;
  std::unordered_set<std::string> placed;
  for (const T& t : theirs) {
    std::string key = record_key(t);
    if (placed.contains(key)) continue;
    const uint64_t* known = base_hash(key);
    auto m = mine_by_key.find(key);
    if (m != mine_by_key.end()) {
      const bool mine_changed = !known || record_hash(*m->second) != *known;
      out.push_back(mine_changed ? *m->second : t);
    } else if (known && record_hash(t) == *known) {
      continue;  // I removed it and they left it as it was
    } else {
      out.push_back(t);  // they added or changed it
    }
    placed.insert(std::move(key));
  }
  for (const T& m : mine) {
    std::string key = record_key(m);
    if (placed.contains(key)) continue;
    const uint64_t* known = base_hash(key);
    if (known && record_hash(m) == *known) continue;  // they removed it and I left it as it was
    out.push_back(m);
    placed.insert(std::move(key));
  }
  return out;
}

// A whole list a client sends (the pages' setlists) against the store: the
// sent list in its order, where a record the client left as it knew it takes
// the store's newer version; then the store's records the client never knew.
// What the client knew and left out is removed.
template <class T>
std::vector<T> merge_sent_list(const RecordPrints& known, const std::vector<T>& sent, const std::vector<T>& store) {
  std::unordered_map<std::string, const T*> store_by_key;
  for (const T& s : store) store_by_key.emplace(record_key(s), &s);
  std::vector<T> out;
  std::unordered_set<std::string> placed;
  for (const T& m : sent) {
    std::string key = record_key(m);
    if (!placed.insert(key).second) continue;
    auto k = known.find(key);
    auto s = store_by_key.find(key);
    const bool untouched = k != known.end() && record_hash(m) == k->second;
    out.push_back(untouched && s != store_by_key.end() ? *s->second : m);
  }
  for (const T& s : store) {
    std::string key = record_key(s);
    if (!known.contains(key) && placed.insert(key).second) out.push_back(s);
  }
  return out;
}

// Field by field: my value where I changed it, else theirs.
Settings merge_settings(const Settings& base, const Settings& mine, const Settings& theirs);

}  // namespace brevanta
