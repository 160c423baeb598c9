/*
 * Chooses which audio files make up a preview and packs them as data URLs under kPreviewSizeCap.
 * name_kind classifies each name by its extension and by classify_song_file, and
 * pick_preview_files turns those kinds into a list of indices. capped_preview_urls reads the
 * chosen sources in parallel through a reader the caller supplies, rechecking the cap after each
 * round in which reads fail, and then encodes them. preview_json writes the result for the pages.
 */
#include "mogg/preview_files.hpp"

#include <tbb/parallel_for.h>

#include <array>
#include <utility>

#include "chart/song_files.hpp"
#include "core/json.hpp"
#include "mogg/data_url.hpp"
#include "song/metadata.hpp"

namespace brevanta {
namespace {

struct AudioType {
  std::string_view extension;
  std::string_view mime;
};

// The extensions accepted as audio, each with the MIME type it is sent as; opus shares audio/ogg.
constexpr std::array<AudioType, 6> kAudioTypes{{
    {"ogg", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"flac", "audio/flac"},
    {"m4a", "audio/mp4"},
}};

enum class NameKind { NotAudio, SongStem, Preview, OtherAudio };

// The Preview kind is reached only when classify_song_file calls the name a stem. A name ending in
// a dot has an empty extension, which is not audio.
NameKind name_kind(std::string_view name) {
  const std::string lower = lower_text(name);
  const size_t dot = lower.rfind('.');
  if (dot == std::string::npos) return NameKind::NotAudio;
  const std::string_view extension = std::string_view(lower).substr(dot + 1);
  bool audio = false;
  for (const auto& type : kAudioTypes) audio = audio || type.extension == extension;
  if (!audio) return NameKind::NotAudio;
  if (classify_song_file(lower).role != SongFileRole::Stem) return NameKind::OtherAudio;
  return std::string_view(lower).substr(0, dot) == "preview" ? NameKind::Preview : NameKind::SongStem;
}

}  // namespace

std::string_view audio_mime_type(std::string_view extension) {
  for (const auto& type : kAudioTypes)
    if (type.extension == extension) return type.mime;
  return "audio/ogg";
}

std::string lower_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  // "archive.tar.GZ" gives "gz", and a name with no dot gives an empty string.
  return dot == std::string_view::npos ? std::string() : lower_text(name.substr(dot + 1));
}

std::vector<size_t> pick_preview_files(std::span<const std::string> names) {
  std::vector<size_t> stems;
  std::optional<size_t> preview, first;
  for (size_t i = 0; i < names.size(); ++i) {
    const NameKind kind = name_kind(names[i]);
    if (kind == NameKind::NotAudio) continue;
    // The first audio name of any kind, OtherAudio included, is kept as the last fallback.
    if (!first) first = i;
    if (kind == NameKind::SongStem) stems.push_back(i);
    if (kind == NameKind::Preview && !preview) preview = i;
  }
  if (!stems.empty()) return stems;
  if (preview) return {*preview};
  if (first) return {*first};
  return {};
}

std::vector<std::string> capped_preview_urls(std::span<const PreviewSource> sources, const ReadPreviewSource& read) {
  enum class State { Unread, Read, Dropped };
  std::vector<State> state(sources.size(), State::Unread);
  std::vector<std::string> bytes(sources.size());
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i].size == 0) state[i] = State::Dropped;

  // Sources that fit the cap given what is known so far. A drop only lowers the
  // total before later sources, so whatever fitted once keeps fitting and each
  // source is read at most once.
  const auto fitting = [&] {
    std::vector<size_t> taken;
    uint64_t total = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
      // The check is written as size > cap - total so it cannot overflow, and total never exceeds
      // the cap, so the subtraction cannot go negative. With sizes of 40, 30 and 20 MiB, the 40 is
      // taken, the 30 is skipped (70 > 64) and the 20 is taken; if the 40 then fails to read, the
      // next walk takes the 30 and the 20.
      if (state[i] == State::Dropped || sources[i].size > kPreviewSizeCap - total) continue;
      total += sources[i].size;
      taken.push_back(i);
    }
    return taken;
  };
  for (;;) {
    std::vector<size_t> unread;
    for (size_t i : fitting())
      if (state[i] == State::Unread) unread.push_back(i);
    if (unread.empty()) break;
    // Each task writes only bytes[i] and state[i] for its own distinct i, so no two tasks touch
    // the same element.
    tbb::parallel_for(size_t{0}, unread.size(), [&](size_t k) {
      const size_t i = unread[k];
      auto got = read(i);
      // A read whose length differs from the recorded size is dropped, so a file that changed on
      // disk cannot push the total past the cap.
      if (got && got->size() == sources[i].size) {
        bytes[i] = std::move(*got);
        state[i] = State::Read;
      } else {
        state[i] = State::Dropped;
      }
    });
  }

  // Once the loop ends, every source that fits has been read.
  const std::vector<size_t> taken = fitting();
  std::vector<std::string> urls(taken.size());
  tbb::parallel_for(size_t{0}, taken.size(), [&](size_t k) {
    const size_t i = taken[k];
    urls[k] = data_url(audio_mime_type(sources[i].extension), bytes[i]);
    // Each source's raw bytes are freed as soon as its URL is built, so the raw and Base64 copies
    // of one file coexist only briefly.
    std::string().swap(bytes[i]);
  });
  return urls;
}

std::string preview_json(const Preview& preview) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "urls");
    json::string_array(w, preview.urls);
    json::key(w, "offsetMs");
    w.Uint64(preview.urls.empty() ? 0 : preview.offset_ms);
    w.EndObject();
  });
}

}  // namespace brevanta
