/*
 * Tests how .sng data is unmasked and how single members are pulled out of a container, from
 * memory or from a file. unmask_sng and unmask_sng_in_place combine each byte with its position
 * and the 16-byte mask, so a piece can be unmasked on its own if its starting position is given.
 * The member tests check case-insensitive lookup, first-match order, bounds on patched entries,
 * and that the file readers work through an index larger than the first read.
 */
#include "sng/sng_member.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/files.hpp"
#include "support/sng_packer.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;

namespace {

const std::array<uint8_t, 16> kMask = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

std::string random_bytes(size_t n, unsigned seed) {
  // A seeded mt19937 gives the same bytes on every run; each byte is the low 8 bits of one draw.
  std::mt19937 rng(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

}  // namespace

TEST(SngUnmask, PatternRepeatsEvery256Bytes) {
  const std::string zeros(600, '\0');
  // With zero input, byte i comes out as (i mod 256) XOR mask[i mod 16]: byte 17 gives 17^mask[1]
  // and byte 256 gives mask[0] again.
  const std::string out = unmask_sng(zeros, kMask);
  const auto at = [&](size_t i) { return static_cast<uint8_t>(out[i]); };
  EXPECT_EQ(at(0), kMask[0]);
  EXPECT_EQ(at(17), 17 ^ kMask[1]);
  EXPECT_EQ(at(255), 255 ^ kMask[15]);
  EXPECT_EQ(at(256), kMask[0]);  // XOR value back to 0, mask byte 0
  EXPECT_EQ(at(273), 17 ^ kMask[1]);
  EXPECT_EQ(unmask_sng(test::sng_mask_bytes("plain text", kMask), kMask), "plain text");
}

TEST(SngUnmask, PiecesAtAnyPositionMatchTheWhole) {
  const std::string plain = random_bytes(5000, 1);
  const std::string masked = test::sng_mask_bytes(plain, kMask);
  // The table is built once and used for both halves.
  const SngMaskTable table = sng_mask_table(kMask);
  for (size_t cut : {1u, 7u, 255u, 256u, 257u, 1000u, 4999u}) {
    std::string buf = masked;
    std::span<char> all(buf);
    unmask_sng_in_place(all.first(cut), table, 0);
    // The second piece is given its offset in the whole so the position pattern lines up; cuts at
    // and around 256 check the wrap.
    unmask_sng_in_place(all.subspan(cut), table, cut);
    EXPECT_EQ(buf, plain) << cut;
  }
}

TEST(SngMember, BoundsAndNames) {
  test::SngLayout layout;
  const test::SngPack pack{
      kMask, {}, {{"NOTES.CHART", "chart bytes"}, {"notes.chart", "second"}, {"song.ogg", "ogg!"}}};
  const std::string file = test::pack_sng(pack, &layout);
  const SngIndex index = read_sng_index(file);

  EXPECT_EQ(extract_sng_member(file, index, "notes.chart"), "chart bytes");  // first match wins
  EXPECT_EQ(extract_sng_member(file, index, "SONG.OGG"), "ogg!");            // ends exactly at the end of the file
  EXPECT_EQ(extract_sng_member(file, index, "song.opus"), std::nullopt);

  struct Case {
    uint64_t length, offset;
    bool found;
  } cases[] = {
      {4, file.size() - 4, true}, {5, file.size() - 4, false},  // one byte more
      {0, file.size(), true},     {5, UINT64_MAX - 2, false},   // offset + length wraps
      {UINT64_MAX, 1, false},
  };
  test::TempDir tmp;
  for (const auto& c : cases) {
    std::string damaged = file;
    // Patches the third entry's length and then its offset, which follow the 1-byte name length
    // and the 8-byte name song.ogg.
    test::patch_le(damaged, layout.entry_offsets[2] + 1 + 8, c.length, 8);
    test::patch_le(damaged, layout.entry_offsets[2] + 1 + 8 + 8, c.offset, 8);
    const SngIndex idx = read_sng_index(damaged);
    EXPECT_EQ(extract_sng_member(damaged, idx, "song.ogg").has_value(), c.found) << c.length;
    test::write_file(tmp / "x.sng", damaged);
    // The file-based reader must apply the same bounds checks as the in-memory one.
    EXPECT_EQ(extract_sng_member_file(tmp / "x.sng", idx, "song.ogg").has_value(), c.found) << c.length;
  }
}

TEST(SngMember, FromFileReadsOnlyTheIndexAndTheMember) {
  test::TempDir tmp;
  // An index larger than the first read, so the prefix has to grow.
  const std::string art = random_bytes(70000, 2);
  const test::SngPack pack{kMask, {{"name", std::string(200000, 'n')}, {"artist", "A"}}, {{"Album.JPG", art}}};
  const std::string file = test::pack_sng(pack);
  test::write_file(tmp / "big.sng", file);

  const auto index = read_sng_index_file(tmp / "big.sng");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->metadata.at("artist"), "A");
  ASSERT_EQ(index->entries.size(), 1u);
  EXPECT_EQ(extract_sng_member_file(tmp / "big.sng", *index, "album.jpg"), art);
  // A missing file gives nullopt rather than an empty index.
  EXPECT_EQ(read_sng_index_file(tmp / "missing.sng"), std::nullopt);

  std::string pieces;
  const auto in = InputFile::open(tmp / "big.sng");
  ASSERT_TRUE(in);
  // The member arrives unmasked in pieces through the callback, and the call returns true; joined,
  // the pieces equal the original bytes.
  EXPECT_TRUE(read_sng_member_pieces(*in, *index, index->entries[0], [&](std::string_view p) { pieces += p; }));
  EXPECT_EQ(pieces, art);
}
