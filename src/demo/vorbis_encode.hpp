#pragma once
// PCM to an Ogg Vorbis stream, for the audio of the demo library.
#include <span>
#include <string>

#include "core/result.hpp"

namespace brevanta::demo {

// `interleaved` holds frames of `channels` samples in -1 to 1; `quality` is
// libvorbis' VBR quality (-0.1 to 1).
Result<std::string> encode_vorbis(std::span<const float> interleaved, int channels, long rate, float quality);

}  // namespace brevanta::demo
