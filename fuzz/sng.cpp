// .sng bytes: the index from the whole file and from growing prefixes, and
// member extraction checked against a plain byte-by-byte unmasking.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sng/sng_member.hpp"

using namespace brevanta;

namespace {

// Compares metadata, mask and each entry's name, length and offset in order; a different count or
// order counts as a difference.
bool same(const SngIndex& a, const SngIndex& b) {
  if (a.metadata != b.metadata || a.mask != b.mask || a.entries.size() != b.entries.size()) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const SngEntry &x = a.entries[i], &y = b.entries[i];
    if (x.name != y.name || x.length != y.length || x.offset != y.offset) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SngIndex index = read_sng_index(bytes);
  if (index.entries.size() > kSngMaxCount) __builtin_trap();

  // Growing a prefix the way a ranged download does ends with the same index.
  uint64_t want = std::min<uint64_t>(size, 16);
  for (;;) {
    const SngIndexRead read = read_sng_index_prefix(bytes.substr(0, want), size);
    // A zero means the prefix held the whole index, and it must match the one read from the full
    // file.
    if (read.bytes_needed == 0) {
      if (!same(read.index, index)) __builtin_trap();
      break;
    }
    // Otherwise the reader must ask for more than it has, but no more than the file; because of
    // this, want strictly grows and the loop ends.
    if (read.bytes_needed <= want || read.bytes_needed > size) __builtin_trap();
    // The prefix grows by at least half; for example, want 16 and needed 20 gives max(20, 24) =
    // 24.
    want = std::min<uint64_t>(size, std::max(read.bytes_needed, want + want / 2));
  }

  for (const SngEntry& entry : index.entries) {
    const auto member = extract_sng_member(bytes, index, entry.name);
    // Extraction is checked against the first entry with this name, so duplicate names are all
    // judged by that first one.
    const SngEntry* first = find_sng_entry(index, entry.name);
    if (member.has_value() != sng_entry_fits(*first, size)) __builtin_trap();
    if (!member) continue;
    const std::string_view masked = bytes.substr(first->offset, first->length);
    for (size_t i = 0; i < masked.size(); ++i) {
      // Byte i is XORed with i's low byte and mask[i % 16]; for example, i = 17 uses 17 and
      // mask[1].
      const auto plain =
          static_cast<uint8_t>(masked[i] ^ static_cast<char>(i & 0xFF) ^ static_cast<char>(index.mask[i % 16]));
      if (static_cast<uint8_t>((*member)[i]) != plain) __builtin_trap();
    }
  }
  return 0;
}
