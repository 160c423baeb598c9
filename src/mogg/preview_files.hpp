#pragma once
// Which audio files of a song make its preview, and how they are packed into
// one answer: data URLs in picking order under a total size cap.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevanta {

// Raw audio bytes in one answer, before Base64.
inline constexpr uint64_t kPreviewSizeCap = uint64_t{64} << 20;

// By the lower-cased extension; Ogg for anything unknown.
std::string_view audio_mime_type(std::string_view extension);

// A name counts when its lower-cased form splits at its last '.' into a stem
// and an audio extension. Picks every name whose stem is a song stem (not
// "preview"), in order; without one the first "preview" name; without that
// the first name that counts. Gives indices into `names`.
std::vector<size_t> pick_preview_files(std::span<const std::string> names);

// The lower-cased text after the last '.', or empty.
std::string lower_extension(std::string_view name);

// One picked file: its extension (for the MIME type) and its size when known
// up front; files of size 0 are left out.
struct PreviewSource {
  std::string extension;
  uint64_t size = 0;
};

// Reads source i; nothing when it cannot be read. Called from several threads.
using ReadPreviewSource = std::function<std::optional<std::string>(size_t)>;

// Walks the sources in order with a running total: a source is taken when the
// total plus its size stays within the cap, otherwise skipped (a later, smaller
// one may still fit). Only sources that can be taken are read (in parallel);
// one that fails to read is dropped and the walk is redone without it. Gives
// the data URLs of the taken sources, in order.
std::vector<std::string> capped_preview_urls(std::span<const PreviewSource> sources, const ReadPreviewSource& read);

// The preview answer sent to the pages.
struct Preview {
  std::vector<std::string> urls;
  uint64_t offset_ms = 0;
};

// {"urls":[...],"offsetMs":N}; with no URLs the offset is 0.
std::string preview_json(const Preview& preview);

// preview_json of what `make` gives; running out of memory on a huge file gives
// the empty preview, like every other failure of a preview.
template <typename Make>
std::string preview_answer(Make&& make) {
  Preview preview;
  try {
    preview = make();
  } catch (const std::bad_alloc&) {
    preview = {};
  }
  return preview_json(preview);
}

}  // namespace brevanta
