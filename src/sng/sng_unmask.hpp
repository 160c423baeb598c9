#pragma once
// Undoing the byte mask of .sng member data: byte i of a member is XORed with
// (i mod 256) and mask[i mod 16]. The pattern repeats every 256 bytes, so it is
// computed once per file and applied in wide chunks.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sng/sng_index.hpp"

namespace brevanta {

struct SngMaskTable {
  // Two periods, so that 256 bytes starting at any phase are contiguous.
  std::array<uint8_t, 512> bytes{};
};

SngMaskTable sng_mask_table(const SngMask& mask);

// Unmasks `data` in place; `position` is the offset of data[0] within its
// member, so a member can be unmasked piece by piece.
void unmask_sng_in_place(std::span<char> data, const SngMaskTable& table, uint64_t position);

std::string unmask_sng(std::string_view masked, const SngMask& mask);

}  // namespace brevanta
