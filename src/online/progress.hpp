#pragma once
// The progress events of the three download commands, told apart by their key.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/events.hpp"

namespace brevanta {

enum class ProgressKind {
  Chorus,       // "chorus-progress" keyed by md5, without `extracting`
  RhythmVerse,  // "rv-progress" keyed by fileId
  Catalog,      // "catalog-progress" keyed by key (the pack's name)
};

std::string_view progress_event_name(ProgressKind kind);

std::string progress_payload(ProgressKind kind, std::string_view key, uint64_t received, uint64_t total, bool done,
                             bool extracting);

// Sends one download's events.
class ProgressReporter {
 public:
  ProgressReporter(EmitEvent emit, ProgressKind kind, std::string key)
      : emit_(std::move(emit)), kind_(kind), key_(std::move(key)) {}

  void send(uint64_t received, uint64_t total, bool done, bool extracting = false) const;
  // The event for one received chunk: not done, not extracting.
  void chunk(uint64_t received, uint64_t total) const { send(received, total, false, false); }

 private:
  EmitEvent emit_;
  ProgressKind kind_;
  std::string key_;
};

}  // namespace brevanta
