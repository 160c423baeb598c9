#pragma once
// Renders the preview excerpt of an Ogg Vorbis stream held in memory as a
// 16-bit stereo WAV file (see excerpt.hpp for the window and the mixing).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevanta {

// Decodes from the start of the stream, skipping frames before the window and
// stopping at its end. Nothing when the stream cannot be decoded, when no frame
// falls in the window, or when the WAV would pass kPreviewSizeCap; a stream
// that breaks off inside the window gives the frames before the break.
std::optional<std::string> render_excerpt_wav(std::string_view ogg, uint64_t start_ms);

// The same for a plain-layout MOGG file.
std::optional<std::string> render_mogg_excerpt_wav(std::string_view mogg, uint64_t start_ms);

}  // namespace brevanta
