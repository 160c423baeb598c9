#pragma once
// MOGG, Rock Band's multitrack audio file: a small header in front of an Ogg
// Vorbis stream. Only the plain layout (first byte 10) is read; its second
// 32-bit word is where the Ogg stream starts.
#include <optional>
#include <string_view>

namespace brevanta {

// The Ogg stream inside a plain MOGG (a view into `mogg`): from the stored
// offset to the end, empty when the offset is the end. Nothing for a file of 8
// bytes or fewer, another layout, or an offset past the end.
std::optional<std::string_view> mogg_ogg_stream(std::string_view mogg);

}  // namespace brevanta
