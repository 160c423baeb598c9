/*
 * Builds two chart formats from one timing: chart_text writes notes.chart text and midi_bytes
 * writes a format-1 MIDI file. Both place one eighth-note-long expert note on each whole beat of
 * the clip, cycling through the five lanes, with bass offset two lanes from guitar.
 */
#include "demo/chart_files.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace brevanta::demo {
namespace {

constexpr int kChartResolution = 192;
constexpr int kMidiResolution = 480;

// Counts whole beats in the clip, rounded down: 6 s at 118 BPM is 11.8, so 11 notes.
int beats(const ChartTiming& t) { return static_cast<int>(std::floor(t.seconds * t.bpm / 60.0)); }

// Chart text carries no quotes inside a quoted value.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) out.push_back(c == '"' ? '\'' : c);
  return out + "\"";
}

void put_be(std::string& out, uint32_t v, int width) {
  // Writes the most significant byte first within width bytes, so put_be(out, 480, 2) appends 0x01
  // 0xE0.
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_varlen(std::string& out, uint32_t v) {
  char bytes[5];
  int n = 0;
  // MIDI variable-length quantity: 7 bits per byte, with the high bit set on every byte but the
  // last, so 240 becomes 0x81 0x70.
  bytes[n++] = static_cast<char>(v & 0x7F);
  while ((v >>= 7) != 0) bytes[n++] = static_cast<char>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(bytes[--n]);
}

std::string track_chunk(const std::string& events) {
  std::string out = "MTrk";
  put_be(out, static_cast<uint32_t>(events.size()), 4);
  return out + events;
}

void meta(std::string& events, uint32_t delta, uint8_t type, std::string_view data) {
  put_varlen(events, delta);
  events.push_back(static_cast<char>(0xFF));
  events.push_back(static_cast<char>(type));
  put_varlen(events, static_cast<uint32_t>(data.size()));
  events.append(data);
}

// Expert notes (96 green to 100 orange) on every beat, an eighth note long.
std::string part_track(std::string_view name, int beat_count, int lane_shift) {
  std::string events;
  meta(events, 0, 0x03, name);
  // Holds the delta time before the next event: 0 for the first note-on, then 240 ticks after each
  // note-off, so note-ons fall 480 ticks, one beat, apart.
  uint32_t pending = 0;
  for (int b = 0; b < beat_count; ++b) {
    // Bass, with shift 2, starts on 98 and wraps from 100 back to 96.
    const auto note = static_cast<char>(96 + (b + lane_shift) % 5);
    put_varlen(events, pending);
    events += {static_cast<char>(0x90), note, 100};
    put_varlen(events, kMidiResolution / 2);
    events += {static_cast<char>(0x80), note, 0};
    pending = kMidiResolution / 2;
  }
  meta(events, pending, 0x2F, {});
  return track_chunk(events);
}

}  // namespace

std::string chart_text(const std::string& title, const std::string& artist, const ChartTiming& timing) {
  std::string out = "[Song]\n{\n";
  out += "  Name = " + quoted(title) + "\n";
  out += "  Artist = " + quoted(artist) + "\n";
  out += "  Charter = \"Brevanta\"\n  Offset = 0\n  Resolution = " + std::to_string(kChartResolution) + "\n";
  out += "  Player2 = bass\n  MusicStream = \"song.ogg\"\n}\n";
  // Tempo is written in thousandths of a beat per minute, so 120 BPM becomes B 120000; notes below
  // use 192 ticks per beat and a length of 96.
  out += "[SyncTrack]\n{\n  0 = TS 4\n  0 = B " + std::to_string(static_cast<long>(timing.bpm * 1000)) + "\n}\n";
  out += "[Events]\n{\n  0 = E \"section Intro\"\n}\n";
  for (const auto& [section, shift] : {std::pair{"ExpertSingle", 0}, std::pair{"ExpertDoubleBass", 2}}) {
    out += std::string("[") + section + "]\n{\n";
    for (int b = 0; b < beats(timing); ++b)
      out += "  " + std::to_string(b * kChartResolution) + " = N " + std::to_string((b + shift) % 5) + " " +
             std::to_string(kChartResolution / 2) + "\n";
    out += "}\n";
  }
  return out;
}

std::string midi_bytes(const ChartTiming& timing) {
  std::string out = "MThd";
  put_be(out, 6, 4);
  put_be(out, 1, 2);  // format 1: tracks play together
  put_be(out, 3, 2);
  put_be(out, kMidiResolution, 2);

  std::string tempo;
  meta(tempo, 0, 0x03, "brevanta demo");
  std::string micros;
  // Microseconds per quarter note in 3 bytes: 120 BPM gives 500000.
  put_be(micros, static_cast<uint32_t>(60'000'000.0 / timing.bpm), 3);
  meta(tempo, 0, 0x51, micros);
  meta(tempo, 0, 0x58, std::string{4, 2, 24, 8});  // 4/4
  meta(tempo, 0, 0x2F, {});
  out += track_chunk(tempo);
  out += part_track("PART GUITAR", beats(timing), 0);
  out += part_track("PART BASS", beats(timing), 2);
  return out;
}

}  // namespace brevanta::demo
