#pragma once
// The smallest charts that games load: a beat-long note pattern on one or
// two instruments for a clip of a few seconds.
#include <string>

namespace brevanta::demo {

struct ChartTiming {
  double bpm = 120;
  double seconds = 8;
};

// notes.chart text with [Song], [SyncTrack] and expert guitar and bass.
std::string chart_text(const std::string& title, const std::string& artist, const ChartTiming& timing);

// A standard MIDI file (format 1): a tempo track and PART GUITAR and PART BASS
// with expert notes.
std::string midi_bytes(const ChartTiming& timing);

}  // namespace brevanta::demo
