#pragma once
// Builds STFS packages in memory for tests, benchmarks and fuzz seeds. Blocks
// are placed with their own copy of the block-offset formula (hash tables
// interleaved every 170, 28900 and 4913000 blocks, doubled with table shift 1),
// so a reader that places them differently reads garbage. Hash tables stay
// zero: readers never check them.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanta::fixtures {

struct StfsMember {
  std::string name = {};
  std::string data = {};
  bool directory = false;
  // Raw values written instead of the true ones, for damaged tables.
  std::optional<uint8_t> flags = {};
  std::optional<uint32_t> block_count = {};
  std::optional<uint32_t> first_block = {};
  std::optional<uint32_t> size = {};
};

struct StfsLayout {
  std::string magic = "CON ";
  int table_shift = 0;
  uint32_t table_first_block = 0;
  std::optional<uint32_t> table_blocks = {};      // declared count; default: what the entries need
  std::optional<uint32_t> first_data_block = {};  // default: right after the table
};

inline constexpr uint32_t kStfsBlock = 4096;

inline uint64_t stfs_block_position(uint64_t n, int shift) {
  uint64_t tables = 0;
  if (n >= 170) tables += (n / 170 + 1) << shift;
  if (n >= 28900) tables += (n / 28900 + 1) << shift;
  if (n >= 4913000) tables += (n / 4913000 + 1) << shift;
  return 0xC000 + (n + tables) * kStfsBlock;
}

namespace stfs_detail {

inline void put_be(std::string& out, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

inline void put_le(std::string& out, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

inline void put_block(std::string& out, uint64_t n, int shift, std::string_view bytes) {
  const uint64_t at = stfs_block_position(n, shift);
  if (out.size() < at + kStfsBlock) out.resize(at + kStfsBlock, '\0');
  std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

inline uint32_t blocks_for(size_t bytes) { return static_cast<uint32_t>((bytes + kStfsBlock - 1) / kStfsBlock); }

}  // namespace stfs_detail

inline std::string build_stfs(const std::vector<StfsMember>& members, const StfsLayout& layout = {}) {
  using namespace stfs_detail;
  std::string out(0xC000, '\0');
  std::copy(layout.magic.begin(), layout.magic.end(), out.begin());
  put_be(out, 0x340, layout.table_shift == 0 ? 0xAD0E : 0x971A, 4);
  const uint32_t table_blocks = std::max<uint32_t>(1, blocks_for(members.size() * 64));
  put_le(out, 0x37C, layout.table_blocks.value_or(table_blocks), 2);
  put_le(out, 0x37E, layout.table_first_block, 3);

  std::string table(size_t{table_blocks} * kStfsBlock, '\0');
  uint32_t next = layout.first_data_block.value_or(layout.table_first_block + table_blocks);
  for (size_t i = 0; i < members.size(); ++i) {
    const StfsMember& m = members[i];
    const uint32_t blocks = blocks_for(m.data.size());
    for (uint32_t k = 0; k < blocks; ++k)
      put_block(out, next + k, layout.table_shift, std::string_view(m.data).substr(size_t{k} * kStfsBlock, kStfsBlock));
    const size_t e = i * 64;
    const std::string_view name = std::string_view(m.name).substr(0, 40);
    std::copy(name.begin(), name.end(), table.begin() + static_cast<std::ptrdiff_t>(e));
    const uint8_t flags = m.flags.value_or(static_cast<uint8_t>((m.name.size() & 0x3F) | (m.directory ? 0x80 : 0x40)));
    table[e + 0x28] = static_cast<char>(flags);
    put_le(table, e + 0x29, m.block_count.value_or(blocks), 3);
    put_le(table, e + 0x2C, m.block_count.value_or(blocks), 3);
    put_le(table, e + 0x2F, m.first_block.value_or(next), 3);
    put_be(table, e + 0x32, 0xFFFF, 2);
    put_be(table, e + 0x34, m.size.value_or(static_cast<uint32_t>(m.data.size())), 4);
    next += blocks;
  }
  for (uint32_t k = 0; k < table_blocks; ++k)
    put_block(out, layout.table_first_block + k, layout.table_shift,
              std::string_view(table).substr(size_t{k} * kStfsBlock, kStfsBlock));
  return out;
}

// A package of Rock Band songs: songs.dta first, then the other members.
inline std::string build_song_package(std::string_view songs_dta, std::vector<StfsMember> others = {}) {
  others.insert(others.begin(), StfsMember{.name = "songs.dta", .data = std::string(songs_dta)});
  return build_stfs(others);
}

}  // namespace brevanta::fixtures
