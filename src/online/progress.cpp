/*
 * Formats and emits download progress events. The kind picks the event name and the name of the
 * key field, and the payload is compact JSON built in a fixed field order. ProgressReporter binds
 * one emitter, kind and key, so each call sends one event.
 */
#include "online/progress.hpp"

#include "core/json.hpp"

namespace brevanta {

std::string_view progress_event_name(ProgressKind kind) {
  switch (kind) {
    case ProgressKind::Chorus:
      return "chorus-progress";
    case ProgressKind::RhythmVerse:
      return "rv-progress";
    case ProgressKind::Catalog:
      return "catalog-progress";
  }
  return "";
}

std::string progress_payload(ProgressKind kind, std::string_view key, uint64_t received, uint64_t total, bool done,
                             bool extracting) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    // The key field is md5, fileId or key by kind, e.g. a Chorus payload reads
    // {"md5":…,"received":10,"total":100,"done":false} with no extracting field.
    json::key(w, kind == ProgressKind::Chorus ? "md5" : kind == ProgressKind::RhythmVerse ? "fileId" : "key");
    json::string(w, key);
    json::key(w, "received"), w.Uint64(received);
    json::key(w, "total"), w.Uint64(total);
    json::key(w, "done"), w.Bool(done);
    if (kind != ProgressKind::Chorus) json::key(w, "extracting"), w.Bool(extracting);
    w.EndObject();
  });
}

void ProgressReporter::send(uint64_t received, uint64_t total, bool done, bool extracting) const {
  // When no emitter is set, nothing is sent.
  if (emit_) emit_(progress_event_name(kind_), progress_payload(kind_, key_, received, total, done, extracting));
}

}  // namespace brevanta
