#pragma once
// Xbox 360 STFS packages ("CON"/"LIVE"/"PIRS") held whole in memory: the flat
// file table and the bytes of its files. Hashes and signatures are not checked.
// Every offset comes from the package's own bytes, so each one is checked
// against the data before it is read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevanta::stfs {

inline constexpr size_t kBlockSize = 4096;

// A view of the package's bytes; the caller keeps them alive.
struct Package {
  std::string_view bytes;
  int table_shift = 0;
};

struct PackageEntry {
  std::string name;  // invalid UTF-8 replaced by U+FFFD
  uint32_t block_count = 0;
  uint32_t first_block = 0;
  uint32_t size = 0;
  bool directory = false;
};

// 0 when the header size rounds up to 0xB000 (one hash table per level), else 1.
int table_shift(uint32_t header_size);

// Nothing when the data is shorter than 1024 bytes or the magic is unknown.
std::optional<Package> open_package(std::string_view bytes);

// Where data block `block` starts: past the header (0xC000) and the hash
// tables interleaved before it.
uint64_t block_position(uint32_t block, int table_shift);

// File offset of a data block, or nothing when the block does not lie wholly
// inside the data.
std::optional<uint64_t> block_offset(const Package& package, uint32_t block);

// The table's entries in order; a table block outside the data ends the list.
std::vector<PackageEntry> list_files(const Package& package);

// Nothing when any of the entry's blocks lies outside the data.
std::optional<std::string> read_file(const Package& package, const PackageEntry& entry);

// The first non-directory entry whose name equals `name` ignoring ASCII case.
const PackageEntry* find_file(std::span<const PackageEntry> entries, std::string_view name);

std::optional<std::string> find_and_read_file(const Package& package, std::span<const PackageEntry> entries,
                                              std::string_view name);

}  // namespace brevanta::stfs
