/*
 * Lays out a CON package in memory. The file list becomes a flat entry table in which folders are
 * created on demand and each entry points to its parent by index; each file then gets a run of
 * consecutive blocks after the table. A zeroed header gets the magic and table position, and file
 * data and the table are copied into blocks placed by stfs::block_position.
 */
#include "demo/con_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "stfs/package.hpp"

namespace brevanta::demo {
namespace {

constexpr size_t kHeaderBytes = 0xC000;
constexpr size_t kEntryBytes = 64;
constexpr size_t kNameField = 40;
// This parent index means the package root, which is why the entry count must stay below 0xFFFF.
constexpr uint16_t kRoot = 0xFFFF;
// Header size whose rounding gives one hash table per level (table shift 0).
constexpr uint32_t kHeaderSize = 0xAD0E;
// Block numbers are 24-bit; a demo package stays far below.
constexpr uint32_t kMaxBlocks = 1u << 20;

struct Entry {
  std::string name;
  uint16_t parent = kRoot;
  bool directory = false;
  const std::string* data = nullptr;
  uint32_t first_block = 0;
  uint32_t blocks = 0;
};

void put_be(std::string& out, size_t at, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * (width - 1 - i)));
}

void put_le(std::string& out, size_t at, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

uint32_t blocks_for(size_t bytes) { return static_cast<uint32_t>((bytes + stfs::kBlockSize - 1) / stfs::kBlockSize); }

// The entry index of the folder `path`, creating it and its parents.
uint16_t folder_entry(std::vector<Entry>& entries, std::string_view path) {
  // Walks the path segments from the root, reusing a folder entry with the same name and parent or
  // appending a new one. For "songs/demo1" on an empty table, songs becomes entry 0 and demo1
  // entry 1 with parent 0; a second call finds both.
  uint16_t parent = kRoot;
  size_t start = 0;
  while (start < path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string name(path.substr(start, slash - start));
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.directory && e.parent == parent && e.name == name; });
    if (it != entries.end()) {
      parent = static_cast<uint16_t>(it - entries.begin());
    } else {
      entries.push_back({.name = name, .parent = parent, .directory = true});
      parent = static_cast<uint16_t>(entries.size() - 1);
    }
    start = slash + 1;
  }
  return parent;
}

void write_block(std::string& out, uint32_t block, std::string_view bytes) {
  const uint64_t at = stfs::block_position(block, 0);
  // Grows the output to cover the whole block, zero-filling any gap, so a short last chunk leaves
  // the tail of its block as zeros.
  if (out.size() < at + stfs::kBlockSize) out.resize(static_cast<size_t>(at + stfs::kBlockSize), '\0');
  std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

Result<std::string> write_con_package(const std::vector<PackageFile>& files) {
  std::vector<Entry> entries;
  for (const PackageFile& f : files) {
    const size_t slash = f.path.rfind('/');
    // A path without '/' sits at the root. Otherwise its folder chain is found or created before
    // the file's own entry, so parents always come before their children.
    const uint16_t parent =
        slash == std::string::npos ? kRoot : folder_entry(entries, std::string_view(f.path).substr(0, slash));
    entries.push_back(
        {.name = f.path.substr(slash == std::string::npos ? 0 : slash + 1), .parent = parent, .data = &f.data});
  }
  if (entries.size() >= kRoot) return fail("too many files for one package");
  for (const Entry& e : entries)
    if (e.name.empty() || e.name.size() > kNameField)
      return fail("package file name of 1 to 40 bytes expected: " + e.name);

  // Each entry takes 64 bytes, rounded up to whole blocks, with at least one block even for an
  // empty list.
  const uint32_t table_blocks = std::max<uint32_t>(1, blocks_for(entries.size() * kEntryBytes));
  uint32_t next = table_blocks;  // the file table takes the first blocks
  for (Entry& e : entries) {
    if (e.directory) continue;
    e.first_block = next;
    e.blocks = blocks_for(e.data->size());
    // Directories keep block 0 and a count of 0; files take back-to-back runs, and a zero-byte
    // file takes none.
    next += e.blocks;
    if (next > kMaxBlocks) return fail("too much data for one package");
  }

  std::string out(kHeaderBytes, '\0');
  std::copy_n("CON ", 4, out.begin());
  put_be(out, 0x340, kHeaderSize, 4);
  put_le(out, 0x37C, table_blocks, 2);
  // Sets the table block count and the first table block, 0, where the table is written at the
  // end.
  put_le(out, 0x37E, 0, 3);

  std::string table(size_t{table_blocks} * stfs::kBlockSize, '\0');
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const size_t at = i * kEntryBytes;
    std::copy(e.name.begin(), e.name.end(), table.begin() + static_cast<std::ptrdiff_t>(at));
    // Name length, "blocks are consecutive", and the folder bit.
    table[at + 0x28] = static_cast<char>(e.name.size() | 0x40 | (e.directory ? 0x80 : 0));
    put_le(table, at + 0x29, e.blocks, 3);
    put_le(table, at + 0x2C, e.blocks, 3);
    put_le(table, at + 0x2F, e.first_block, 3);
    // The parent index and size are big-endian while block numbers are little-endian; folders
    // record size 0.
    put_be(table, at + 0x32, e.parent, 2);
    put_be(table, at + 0x34, e.directory ? 0 : e.data->size(), 4);
    if (e.directory) continue;
    // Copies the file one block at a time; substr clamps the final piece to what remains.
    for (uint32_t k = 0; k < e.blocks; ++k)
      write_block(out, e.first_block + k,
                  std::string_view(*e.data).substr(size_t{k} * stfs::kBlockSize, stfs::kBlockSize));
  }
  for (uint32_t k = 0; k < table_blocks; ++k)
    write_block(out, k, std::string_view(table).substr(size_t{k} * stfs::kBlockSize, stfs::kBlockSize));
  return out;
}

}  // namespace brevanta::demo
