/*
 * Reads the settings record from JSON and keeps a volume within 0 to 1.
 */
#include "library/settings.hpp"

namespace brevanta {

std::optional<Settings> read_settings(const json::Value& v) {
  json::ObjectReader r(v);
  Settings s;
  r.text_list("libraryPaths", s.libraryPaths);
  r.optional_text("downloadPath", s.downloadPath);
  r.single("previewVolume", s.previewVolume);
  // A failure the reader recorded for any field rejects the whole record rather than returning a
  // partly filled one.
  if (!r.ok()) return std::nullopt;
  return s;
}

// Example: -0.2 gives 0, 1.5 gives 1, and 0.4 is returned unchanged.
float clamp_volume(float v) {
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

}  // namespace brevanta
