#pragma once
// The index of a .sng container: header, metadata pairs and file entries.
// Parsing works on the whole file or on a prefix of it (a caller that fetches
// byte ranges asks for more until the index is complete).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "song/metadata.hpp"

namespace brevanta {

// Bounds the work on a damaged file: more pairs or files than this is no index.
inline constexpr uint64_t kSngMaxCount = 100000;

using SngMask = std::array<uint8_t, 16>;

struct SngEntry {
  std::string name;  // as stored, UTF-8 repaired
  uint64_t length = 0;
  uint64_t offset = 0;  // from the start of the .sng file
};

struct SngIndex {
  MetadataMap metadata;  // keys lower-cased, values as stored (untrimmed)
  std::vector<SngEntry> entries;
  SngMask mask{};
};

struct SngIndexRead {
  SngIndex index;
  // 0 when the index is complete; otherwise the length of prefix needed to go
  // on (never more than the file size), and `index` holds only what was read.
  uint64_t bytes_needed = 0;
};

// `prefix` is the first bytes of a file of `file_size` bytes. A damaged or
// truncated container yields what could be read before the damage; a file
// that is not an SNG container yields an empty index.
SngIndexRead read_sng_index_prefix(std::string_view prefix, uint64_t file_size);

// The index of a whole file held in memory.
SngIndex read_sng_index(std::string_view file);

// The first entry with this name, compared without regard to ASCII case.
const SngEntry* find_sng_entry(const SngIndex& index, std::string_view name);

// The entry's bytes lie inside a file of this size.
bool sng_entry_fits(const SngEntry& entry, uint64_t file_size);

}  // namespace brevanta
