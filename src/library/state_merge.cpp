/*
 * Keys and content hashes that the list merges compare records by, and the field-by-field settings
 * merge.
 */
#include "library/state_merge.hpp"

#include <functional>

namespace brevanta {
namespace {

// std::hash results are only required to agree within one run of the program, so these hashes suit
// in-memory comparison only.
uint64_t text_hash(const std::string& text) { return std::hash<std::string>{}(text); }

}  // namespace

std::string record_key(const Song& s) { return s.id + '\n' + s.path; }
std::string record_key(const Setlist& s) { return s.id; }
std::string record_key(const DownloadRecord& r) { return r.path; }

// A song's hash covers its whole compact JSON text, so any field change counts as a change.
uint64_t record_hash(const Song& s) { return text_hash(song_compact(s)); }

uint64_t record_hash(const Setlist& s) {
  return text_hash(json::compact([&](json::Compact& w) { write_setlist(w, s); }));
}

uint64_t record_hash(const DownloadRecord& r) {
  // A download record is hashed as a one-element list written by the list writer.
  return text_hash(json::compact([&](json::Compact& w) { write_download_records(w, {r}); }));
}

Settings merge_settings(const Settings& base, const Settings& mine, const Settings& theirs) {
  // Example: with a base volume of 0.5 and theirs 0.3, mine 0.8 gives 0.8, while mine 0.5 gives
  // their 0.3.
  Settings out = theirs;
  if (mine.libraryPaths != base.libraryPaths) out.libraryPaths = mine.libraryPaths;
  if (mine.downloadPath != base.downloadPath) out.downloadPath = mine.downloadPath;
  if (mine.previewVolume != base.previewVolume) out.previewVolume = mine.previewVolume;
  return out;
}

}  // namespace brevanta
