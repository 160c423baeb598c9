/*
 * Undoes the SNG byte mask with a 512-byte table built once per mask, XORing eight bytes at a time
 * over whole 256-byte periods and byte by byte over the rest.
 */
#include "sng/sng_unmask.hpp"

#include <cstring>

namespace brevanta {

SngMaskTable sng_mask_table(const SngMask& mask) {
  SngMaskTable table;
  for (size_t i = 0; i < table.bytes.size(); ++i)
    table.bytes[i] = static_cast<uint8_t>((i & 0xFF) ^ mask[i % mask.size()]);
  return table;
}

void unmask_sng_in_place(std::span<char> data, const SngMaskTable& table, uint64_t position) {
  // Starting at the phase position mod 256, any 256 table bytes that follow stay within the 512
  // entries.
  const uint8_t* key = table.bytes.data() + (position & 0xFF);
  auto* p = reinterpret_cast<unsigned char*>(data.data());
  size_t n = data.size();
  // Word-sized XOR over whole periods; the phase is the same at each period start.
  for (; n >= 256; n -= 256, p += 256) {
    for (size_t j = 0; j < 256; j += 8) {
      uint64_t a, b;
      std::memcpy(&a, p + j, 8);
      std::memcpy(&b, key + j, 8);
      a ^= b;
      std::memcpy(p + j, &a, 8);
    }
  }
  for (size_t j = 0; j < n; ++j) p[j] ^= key[j];
}

std::string unmask_sng(std::string_view masked, const SngMask& mask) {
  std::string out(masked);
  unmask_sng_in_place(out, sng_mask_table(mask), 0);
  return out;
}

}  // namespace brevanta
