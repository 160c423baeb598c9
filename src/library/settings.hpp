/*
 * The user settings record, with a writer and a reader for the same three JSON keys, plus volume
 * clamping.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace brevanta {

struct Settings {
  std::vector<std::string> libraryPaths;
  std::optional<std::string> downloadPath;
  // A record built without reading starts at full preview volume.
  float previewVolume = 1.0f;

  bool operator==(const Settings&) const = default;
};

// W is a JSON writer with StartObject and EndObject; saving passes the pretty writer.
template <class W>
void write_settings(W& w, const Settings& s) {
  w.StartObject();
  // The keys match the ones read_settings asks for, so a written file reads back.
  json::key(w, "libraryPaths"), json::string_array(w, s.libraryPaths);
  json::key(w, "downloadPath"), json::optional_string(w, s.downloadPath);
  json::key(w, "previewVolume"), json::single_float(w, s.previewVolume);
  w.EndObject();
}

std::optional<Settings> read_settings(const json::Value& v);

float clamp_volume(float v);

}  // namespace brevanta
