#pragma once
// DXT1 and DXT5 (BC1, BC3) block-compressed images to RGBA pixels.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brevanta {

enum class DxtFormat { Dxt1, Dxt5 };

// `blocks` holds rows of 4 x 4 pixel blocks (8 bytes each in DXT1, 16 in DXT5)
// with little-endian words, (width + 3) / 4 blocks across and (height + 3) / 4
// down; bytes past the last block are ignored. Gives width x height x 4 bytes,
// rows top to bottom, or nothing when a block would pass the end of the data
// (checked before anything is allocated). Edge blocks are clipped to the image.
std::optional<std::vector<uint8_t>> decode_dxt(std::string_view blocks, uint32_t width, uint32_t height,
                                               DxtFormat format);

// Bytes of block data the image needs.
uint64_t dxt_data_size(uint32_t width, uint32_t height, DxtFormat format);

}  // namespace brevanta
