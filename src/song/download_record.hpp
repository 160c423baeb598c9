/*
 * Declares DownloadRecord, five text fields compared field by field, with a JSON writer and reader
 * that use the same key names.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace brevanta {

struct DownloadRecord {
  std::string md5;
  std::string path;
  std::string url;
  std::string source;
  std::string fileName;

  bool operator==(const DownloadRecord&) const = default;
};

// Writes an array of objects with the five keys in fixed order, matching the names
// read_download_records looks up; W must provide the Start/End array and object calls used here.
template <class W>
void write_download_records(W& w, const std::vector<DownloadRecord>& list) {
  w.StartArray();
  for (const auto& r : list) {
    w.StartObject();
    json::key(w, "md5"), json::string(w, r.md5);
    json::key(w, "path"), json::string(w, r.path);
    json::key(w, "url"), json::string(w, r.url);
    json::key(w, "source"), json::string(w, r.source);
    json::key(w, "fileName"), json::string(w, r.fileName);
    w.EndObject();
  }
  w.EndArray();
}

std::optional<std::vector<DownloadRecord>> read_download_records(const json::Value& v);

}  // namespace brevanta
