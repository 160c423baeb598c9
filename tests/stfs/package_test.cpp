/*
 * Checks the STFS package reader. open_package tests the magic and the size and records a table
 * shift taken from the header size. block_position and block_offset map block numbers to byte
 * offsets, skipping the interleaved hash tables and refusing blocks that are not wholly present.
 * list_files walks the file table, and read_file and find_and_read_file gather an entry's blocks.
 * Packages come from build_stfs, whose layout options put the table and the data across hash-table
 * boundaries; real marketplace packages are checked when the fixtures are present.
 */
#include "stfs/package.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "support/shared_fixtures.hpp"
#include "support/stfs_builder.hpp"

using namespace brevanta;
using namespace brevanta::stfs;
using fixtures::build_stfs;
using fixtures::StfsLayout;
using fixtures::StfsMember;

namespace {

// Each block of the result starts with its own block index, so a misplaced
// block shows up as a wrong byte.
std::string numbered_blocks(size_t size) {
  std::string data(size, '\0');
  // Every other byte is i*7, truncated to a char, so a block shifted inside itself is caught as
  // well; for example, offset 8192 holds 2, the index of block 2.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i % kBlockSize == 0 ? i / kBlockSize : i * 7);
  return data;
}

std::vector<std::string> names(const std::vector<PackageEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

}  // namespace

TEST(StfsPackage, OpensOnlyKnownMagicOfAtLeast1024Bytes) {
  struct Case {
    std::string head;
    size_t size;
    bool opens;
  } cases[] = {
      {"CON ", 1024, true},  {"LIVE", 1024, true},   {"PIRS", 4096, true}, {"CON ", 1023, false},
      {"con ", 1024, false}, {"CON\0", 1024, false}, {"", 0, false},       {"PK\3\4", 70000, false},
  };
  for (const auto& c : cases) {
    std::string bytes(c.size, '\0');
    // Copies only as much of the head as fits, so the empty case opens zero bytes.
    std::copy(c.head.begin(), c.head.begin() + std::min(c.head.size(), c.size), bytes.begin());
    // Only the exact tags "CON ", "LIVE" and "PIRS", with their case and trailing space, open, and
    // only at 1024 bytes or more.
    EXPECT_EQ(open_package(bytes).has_value(), c.opens) << c.head << " " << c.size;
  }
}

TEST(StfsPackage, TableShiftFromHeaderSize) {
  // The header size is rounded up to a multiple of 0x1000, and only sizes that round to 0xB000
  // give shift 0; 0x971A rounds to 0xA000 and gives 1.
  EXPECT_EQ(table_shift(0xAD0E), 0);
  EXPECT_EQ(table_shift(0xA001), 0);  // rounds up to 0xB000
  EXPECT_EQ(table_shift(0xB000), 0);
  EXPECT_EQ(table_shift(0x971A), 1);
  EXPECT_EQ(table_shift(0xB001), 1);
  EXPECT_EQ(table_shift(0xFFFFFFFF), 1);  // no overflow in the rounding
  // Packages built with each shift must read back the same shift from their header.
  for (int shift : {0, 1}) {
    const auto p = open_package(build_stfs({}, StfsLayout{.table_shift = shift}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->table_shift, shift);
  }
}

TEST(StfsPackage, BlockPositionsSkipInterleavedHashTables) {
  struct Case {
    uint32_t block;
    int shift;
    uint64_t offset;
  } cases[] = {
      {0, 0, 0xC000},
      {169, 0, 0xB5000},
      {170, 0, 0xB8000},
      {340, 0, 0x163000},
      {169, 1, 0xB5000},
      {170, 1, 0xBA000},
      // second level: one more table before block 28900 (two with shift 1)
      {28899, 0, 0xC000 + (28899ull + 169 + 1) * 4096},
      {28900, 0, 0xC000 + (28900ull + 170 + 1 + 2) * 4096},
      {28900, 1, 0xC000 + (28900ull + ((170ull + 1 + 2) << 1)) * 4096},
      // third level
      {4913000, 0, 0xC000 + (4913000ull + 1 + 28900 + 170 + 3) * 4096},
      {0xFFFFFF, 1, 0xC000 + (0xFFFFFFull + ((3ull + 0xFFFFFF / 170 + 0xFFFFFF / 28900 + 3) << 1)) * 4096},
  };
  for (const auto& c : cases) {
    // The builder's own block_position must agree, or built packages would not match the reader.
    // Block 170 at shift 0 lands at 0xB8000, two blocks past 0xC000 + 170*4096 = 0xB6000; at shift
    // 1 each table counts twice, giving 0xBA000.
    EXPECT_EQ(block_position(c.block, c.shift), c.offset) << c.block << " shift " << c.shift;
    EXPECT_EQ(fixtures::stfs_block_position(c.block, c.shift), c.offset) << "builder " << c.block;
  }
}

TEST(StfsPackage, BlockOffsetOnlyForBlocksWhollyInsideTheData) {
  std::string bytes = build_stfs({});
  // Data cut to exactly blocks 0 and 1.
  bytes.resize(0xC000 + 2 * 4096);
  const Package p = *open_package(bytes);
  EXPECT_EQ(block_offset(p, 0), 0xC000u);
  EXPECT_EQ(block_offset(p, 1), 0xD000u);
  // Block 2 would start at the cut, and even the largest index gives nothing rather than an
  // offset.
  EXPECT_FALSE(block_offset(p, 2));
  EXPECT_FALSE(block_offset(p, 0xFFFFFFFF));
  // One byte less leaves block 1 partial, so it is refused as well.
  bytes.pop_back();
  EXPECT_FALSE(block_offset(*open_package(bytes), 1));
}

TEST(StfsPackage, ListsEntriesInTableOrder) {
  const std::string bytes = build_stfs({
      {.name = "songs", .directory = true},
      {.name = "songs.dta", .data = "(a)"},
      {.name = "gone", .data = "x", .flags = 0x00},  // empty slot, not an end marker
      {.name = "a_long_name.png_xbox", .data = std::string(5000, 'p')},
  });
  const auto entries = list_files(*open_package(bytes));
  ASSERT_EQ(names(entries), (std::vector<std::string>{"songs", "songs.dta", "a_long_name.png_xbox"}));
  EXPECT_TRUE(entries[0].directory);
  EXPECT_FALSE(entries[1].directory);
  // block_count is the size rounded up to 4096-byte blocks: 3 bytes take 1 block and 5000 take 2.
  EXPECT_EQ(entries[1].size, 3u);
  EXPECT_EQ(entries[1].block_count, 1u);
  EXPECT_EQ(entries[1].first_block, 1u);  // block 0 holds the table
  EXPECT_EQ(entries[2].size, 5000u);
  EXPECT_EQ(entries[2].block_count, 2u);
  EXPECT_EQ(entries[2].first_block, 3u);
}

TEST(StfsPackage, EntryNamesFromTheirRawBytes) {
  struct Case {
    std::string raw;
    uint8_t flags;
    std::string name;
    bool directory;
  } cases[] = {
      {"songs_abcdef", 0x89, "songs_abc", true},                  // length in the low six bits
      {"songs.dta", 0x49, "songs.dta", false},                    // bit 6 is not the directory flag
      {std::string(40, 'n'), 0x3F, std::string(40, 'n'), false},  // length beyond the 40-byte field
      {"caf\xE9.mid", 0x08, "caf\xEF\xBF\xBD.mid", false},        // not UTF-8
      {"\xC3\xA9t\xC3\xA9", 0x05, "\xC3\xA9t\xC3\xA9", false},
  };
  // The flags byte holds the name length in its low six bits and the directory flag in bit 7: 0x89
  // gives 9 characters and a directory. Invalid UTF-8 bytes become U+FFFD.
  for (const auto& c : cases) {
    const auto entries = list_files(*open_package(build_stfs({{.name = c.raw, .data = "x", .flags = c.flags}})));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, c.name);
    EXPECT_EQ(entries[0].directory, c.directory);
  }
}

TEST(StfsPackage, FileTableOverSeveralBlocksAndBothShifts) {
  std::vector<StfsMember> members;
  // At 64 entries per table block, 150 entries take three blocks.
  for (int i = 0; i < 150; ++i) members.push_back({.name = "f" + std::to_string(i), .data = std::to_string(i)});
  for (int shift : {0, 1}) {
    // The table straddles the first hash table: blocks 168, 169 and 170.
    const std::string bytes = build_stfs(members, {.table_shift = shift, .table_first_block = 168});
    const Package p = *open_package(bytes);
    const auto entries = list_files(p);
    ASSERT_EQ(entries.size(), 150u) << "shift " << shift;
    for (int i = 0; i < 150; ++i) {
      EXPECT_EQ(entries[i].name, "f" + std::to_string(i));
      // Each entry reads back its own text, so the entries after the hash table map to the right
      // data.
      EXPECT_EQ(read_file(p, entries[i]), std::to_string(i));
    }
  }
}

TEST(StfsPackage, DamagedTableKeepsEntriesBeforeTheDamage) {
  std::vector<StfsMember> members;
  for (int i = 0; i < 70; ++i) members.push_back({.name = "f" + std::to_string(i)});
  // Two table blocks exist, the header claims 500: listing stops at the data's end.
  std::string bytes = build_stfs(members, {.table_blocks = 500});
  // The 70 entries need two table blocks of 64.
  EXPECT_EQ(list_files(*open_package(bytes)).size(), 70u);
  // The second table block cut off: only the first block's 64 entries remain.
  bytes.resize(0xC000 + 4096 + 100);
  EXPECT_EQ(list_files(*open_package(bytes)).size(), 64u);
  // A table that starts outside the data lists nothing.
  bytes = build_stfs(members);
  bytes[0x37E] = bytes[0x37F] = bytes[0x380] = '\xFF';
  EXPECT_TRUE(list_files(*open_package(bytes)).empty());
}

TEST(StfsPackage, ReadsFilesAcrossTheHashTableBoundary) {
  for (int shift : {0, 1}) {
    // 3*4096+123 bytes take four blocks, 168 to 171.
    const std::string data = numbered_blocks(3 * 4096 + 123);
    // Data blocks 168 to 171: the first hash table sits between 169 and 170.
    const std::string bytes =
        build_stfs({{.name = "big.mogg", .data = data}}, {.table_shift = shift, .first_data_block = 168});
    const Package p = *open_package(bytes);
    const auto entries = list_files(p);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first_block, 168u);
    EXPECT_EQ(read_file(p, entries[0]), data) << "shift " << shift;
  }
}

TEST(StfsPackage, ReadFileBoundsEveryBlock) {
  struct Case {
    const char* what;
    StfsMember member;
    size_t cut_to;  // 0 keeps the whole package
    std::optional<size_t> size_read;
  } cases[] = {
      {"exact size", {.name = "a", .data = std::string(5000, 'a')}, 0, 5000},
      {"second block past the end", {.name = "a", .data = std::string(5000, 'a')}, 0xC000 + 2 * 4096, std::nullopt},
      {"size larger than its blocks", {.name = "a", .data = std::string(5000, 'a'), .size = 9000}, 0, 8192},
      {"size 4 GiB, one block", {.name = "a", .data = "abc", .size = 0xFFFFFFFF}, 0, 4096},
      {"no blocks", {.name = "a", .data = "", .size = 100}, 0, 0},
      {"size 0", {.name = "a", .data = "abc", .size = 0}, 0, 0},
      {"16 M blocks", {.name = "a", .data = "abc", .block_count = 0xFFFFFF}, 0, std::nullopt},
      {"first block far away", {.name = "a", .data = "abc", .first_block = 0xFFFFFF}, 0, std::nullopt},
  };
  // Every block must be present or the whole read fails. The size is clamped to block_count*4096:
  // 9000 gives 8192, and 0xFFFFFFFF with one block gives 4096. No blocks or size 0 give an empty
  // string.
  for (const auto& c : cases) {
    std::string bytes = build_stfs({c.member});
    if (c.cut_to) bytes.resize(c.cut_to);
    const Package p = *open_package(bytes);
    const auto entries = list_files(p);
    ASSERT_EQ(entries.size(), 1u) << c.what;
    const auto read = read_file(p, entries[0]);
    ASSERT_EQ(read.has_value(), c.size_read.has_value()) << c.what;
    if (read) {
      EXPECT_EQ(read->size(), *c.size_read) << c.what;
      // The single member's data starts at block 1, at 0xD000, because block 0 holds the table.
      EXPECT_EQ(*read, bytes.substr(0xD000, read->size())) << c.what;
    }
  }
}

TEST(StfsPackage, FindAndReadSkipsDirectoriesAndIgnoresAsciiCase) {
  const std::string bytes = build_stfs({
      {.name = "songs.dta", .directory = true},
      {.name = "Songs.DTA", .data = "first"},
      {.name = "songs.dta", .data = "second"},
      {.name = "broken.mid", .data = "x", .first_block = 5000},
      {.name = "\xC3\x89t\xC3\xA9.mid", .data = "accented"},
  });
  const Package p = *open_package(bytes);
  const auto entries = list_files(p);
  // The first non-directory entry whose name matches ignoring ASCII case wins, so the later
  // "songs.dta" is never read.
  EXPECT_EQ(find_and_read_file(p, entries, "SONGS.DTA"), "first");
  EXPECT_EQ(find_and_read_file(p, entries, "missing"), std::nullopt);
  // When the matching entry cannot be read, the result is nullopt, with no search for another
  // match.
  EXPECT_EQ(find_and_read_file(p, entries, "broken.mid"), std::nullopt);
  EXPECT_EQ(find_and_read_file(p, entries, "\xC3\x89t\xC3\xA9.MID"), "accented");
  EXPECT_EQ(find_and_read_file(p, entries, "\xC3\xA9t\xC3\xA9.mid"), std::nullopt);  // only ASCII folds
}

TEST(StfsPackage, RealMarketplacePackages) {
  const std::filesystem::path dir = std::filesystem::path(BREVANTA_SHARED_FIXTURES) / "stfs";
  REQUIRE_SHARED_FIXTURE(dir);
  struct Case {
    const char* file;
    std::vector<std::string> names;
    std::vector<uint32_t> sizes;
  } cases[] = {
      {"live_small_a.bin", {"package.mft"}, {71}},
      {"live_120k_a.stfs", {"asset_V2.bin", "icon.png"}, {39272, 26848}},
      {"live_256k.stfs", {"asset_V2.bin", "icon.png"}, {192272, 15088}},
  };
  for (const auto& c : cases) {
    const auto bytes = read_whole_file(dir / c.file);
    ASSERT_TRUE(bytes) << c.file;
    const auto p = open_package(*bytes);
    ASSERT_TRUE(p) << c.file;
    // All three real packages use shift 0.
    EXPECT_EQ(p->table_shift, 0);
    const auto entries = list_files(*p);
    ASSERT_EQ(names(entries), c.names) << c.file;
    for (size_t i = 0; i < entries.size(); ++i) {
      const auto data = read_file(*p, entries[i]);
      ASSERT_TRUE(data) << c.names[i];
      EXPECT_EQ(data->size(), c.sizes[i]);
      if (c.names[i] == "icon.png") {
        // icon.png must begin with the PNG signature, which proves its blocks came back in order.
        EXPECT_EQ(data->substr(0, 8), "\x89PNG\r\n\x1A\n");
      }
    }
  }
}
