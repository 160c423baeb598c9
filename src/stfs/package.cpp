/*
 * Reads an STFS package held in memory. It checks the magic, derives the hash-table shift from a
 * header field, maps data block numbers to byte offsets past the interleaved hash tables, reads
 * the file table block by block and joins a file's blocks. Every other call takes the Package that
 * open_package returns. list_files produces the entries that find_file, read_file and
 * find_and_read_file use.
 */
#include "stfs/package.hpp"

#include <algorithm>

#include "core/ascii_case.hpp"
#include "core/text_utf8.hpp"

namespace brevanta::stfs {
namespace {

constexpr size_t kMinPackageSize = 1024;
constexpr uint64_t kFirstBlockOffset = 0xC000;
constexpr size_t kEntrySize = 64;
// 4096 / 64 gives 64 entries per table block.
constexpr size_t kEntriesPerBlock = kBlockSize / kEntrySize;
constexpr size_t kNameField = 40;

// Going through unsigned char stops bytes of 0x80 and above from sign-extending.
uint32_t byte_at(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }

uint32_t le16(std::string_view b, size_t at) { return byte_at(b, at) | byte_at(b, at + 1) << 8; }

uint32_t le24(std::string_view b, size_t at) { return le16(b, at) | byte_at(b, at + 2) << 16; }

uint32_t be32(std::string_view b, size_t at) {
  return byte_at(b, at) << 24 | byte_at(b, at + 1) << 16 | byte_at(b, at + 2) << 8 | byte_at(b, at + 3);
}

// Data blocks are interleaved with hash tables: one per 170 blocks, one per
// 28900 and one per 4913000 (two copies each with table shift 1).
uint64_t hash_blocks_before(uint64_t n, int shift) {
  // Block 340 with shift 0 has 340 / 170 + 1 = 3 tables before it, so it starts at 0xC000 + 343 *
  // 4096. With shift 1 the table count doubles to 6.
  if (n < 170) return 0;
  if (n < 28900) return (n / 170 + 1) << shift;
  if (n < 4913000) return (n / 170 + n / 28900 + 2) << shift;
  return (n / 4913000 + n / 170 + n / 28900 + 3) << shift;
}

PackageEntry parse_entry(std::string_view e) {
  // The low six bits of this byte give the name length, and the top bit marks a directory.
  const uint32_t flags = byte_at(e, 0x28);
  // The length field can claim up to 63 bytes; the name field holds 40.
  const size_t name_length = std::min<size_t>(flags & 0x3F, kNameField);
  // The block fields are 24-bit little-endian, while the size is 32-bit big-endian.
  return PackageEntry{
      .name = utf8_repair(e.substr(0, name_length)),
      .block_count = le24(e, 0x2C),
      .first_block = le24(e, 0x2F),
      .size = be32(e, 0x34),
      .directory = (flags & 0x80) != 0,
  };
}

}  // namespace

int table_shift(uint32_t header_size) {
  // Rounds up to a multiple of 0x1000 and keeps bits 12 to 15. For 0xAD22: 0xAD22 + 0xFFF =
  // 0xBD21, masked to 0xB000, so shift 0. For 0x971A: 0xA719 masks to 0xA000, so shift 1. Bits
  // above 0xF000 are masked away.
  return ((static_cast<uint64_t>(header_size) + 0xFFF) & 0xF000) == 0xB000 ? 0 : 1;
}

std::optional<Package> open_package(std::string_view bytes) {
  // The 1024-byte minimum keeps the fixed header reads, the last one ending at 0x381, inside the
  // data.
  if (bytes.size() < kMinPackageSize) return std::nullopt;
  const std::string_view magic = bytes.substr(0, 4);
  if (magic != "CON " && magic != "LIVE" && magic != "PIRS") return std::nullopt;
  return Package{.bytes = bytes, .table_shift = table_shift(be32(bytes, 0x340))};
}

uint64_t block_position(uint32_t block, int table_shift) {
  return kFirstBlockOffset + (block + hash_blocks_before(block, table_shift)) * kBlockSize;
}

std::optional<uint64_t> block_offset(const Package& package, uint32_t block) {
  const uint64_t offset = block_position(block, package.table_shift);
  if (offset + kBlockSize > package.bytes.size()) return std::nullopt;
  return offset;
}

std::vector<PackageEntry> list_files(const Package& package) {
  // The table's block count and first block come from fixed header offsets.
  const uint32_t table_blocks = le16(package.bytes, 0x37C);
  const uint32_t first = le24(package.bytes, 0x37E);
  std::vector<PackageEntry> entries;
  for (uint32_t k = 0; k < table_blocks; ++k) {
    const auto offset = block_offset(package, first + k);
    // The entries found so far are still returned.
    if (!offset) break;
    const std::string_view block = package.bytes.substr(*offset, kBlockSize);
    for (size_t i = 0; i < kEntriesPerBlock; ++i) {
      const std::string_view e = block.substr(i * kEntrySize, kEntrySize);
      // A zero name length marks an unused slot; it is skipped and does not end the table.
      if ((byte_at(e, 0x28) & 0x3F) == 0) continue;
      entries.push_back(parse_entry(e));
    }
  }
  return entries;
}

std::optional<std::string> read_file(const Package& package, const PackageEntry& entry) {
  std::string out;
  // An entry with no blocks reads as empty, whatever its size says.
  if (entry.block_count == 0) return out;
  // Block offsets grow with the block number, so once the last block lies inside
  // the data every earlier one does too and the blocks fit in the data.
  const uint32_t last = entry.first_block + entry.block_count - 1;
  if (!block_offset(package, last)) return std::nullopt;
  // The size is capped at the blocks' total. Size 5000 over 2 blocks takes 4096 bytes, then 904.
  const uint64_t wanted = std::min<uint64_t>(entry.size, uint64_t{entry.block_count} * kBlockSize);
  out.reserve(static_cast<size_t>(wanted));
  for (uint32_t k = 0; k < entry.block_count && out.size() < wanted; ++k) {
    // Each block is mapped on its own because hash tables can sit between consecutive data blocks.
    // The dereference relies on the check of the last block above.
    const uint64_t offset = *block_offset(package, entry.first_block + k);
    const size_t take = static_cast<size_t>(std::min<uint64_t>(kBlockSize, wanted - out.size()));
    out.append(package.bytes.substr(static_cast<size_t>(offset), take));
  }
  return out;
}

const PackageEntry* find_file(std::span<const PackageEntry> entries, std::string_view name) {
  for (const auto& e : entries) {
    // Only the first match counts, and directories never match.
    if (!e.directory && equals_ignoring_ascii_case(e.name, name)) return &e;
  }
  return nullptr;
}

std::optional<std::string> find_and_read_file(const Package& package, std::span<const PackageEntry> entries,
                                              std::string_view name) {
  const PackageEntry* entry = find_file(entries, name);
  if (!entry) return std::nullopt;
  return read_file(package, *entry);
}

}  // namespace brevanta::stfs
