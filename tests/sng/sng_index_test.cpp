/*
 * Tests read_sng_index and read_sng_index_prefix against containers built by the test packer,
 * whose SngLayout reports where each section lands. An index holds the 16-byte mask, a metadata
 * map and a list of named entries with offsets and lengths. The tests cover how keys and values
 * are normalised, what counts as no container, the count limits, how truncation keeps what was
 * already parsed, how the prefix reader asks for more bytes, and how sng_entry_fits rejects spans
 * that are out of range or wrap.
 */
#include "sng/sng_index.hpp"

#include <gtest/gtest.h>

#include "support/sng_packer.hpp"

using namespace brevanta;
using test::SngPack;

namespace {

const std::array<uint8_t, 16> kMask = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                       0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

SngPack sample() {
  // name appears in two cases with padded values, one key is multi-byte UTF-8 with an invalid
  // one-byte value, and one member name holds an invalid byte.
  return {kMask,
          {{"Name", " Old "}, {"Artist", "A"}, {"name", " New "}, {"\xC3\x89tat", "\xFF"}},
          {{"NOTES.CHART", "[Song]"}, {"guitar.ogg", "OggS"}, {"al\xFF.png", ""}}};
}

// Compares entries by name, length and offset only, the fields the prefix test needs to match.
bool same(const SngIndex& a, const SngIndex& b) {
  if (a.metadata != b.metadata || a.mask != b.mask || a.entries.size() != b.entries.size()) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const auto &x = a.entries[i], &y = b.entries[i];
    if (x.name != y.name || x.length != y.length || x.offset != y.offset) return false;
  }
  return true;
}

std::vector<std::string> names(const SngIndex& index) {
  std::vector<std::string> out;
  for (const auto& e : index.entries) out.push_back(e.name);
  return out;
}

}  // namespace

TEST(SngIndex, ReadsHeaderMetadataAndEntries) {
  test::SngLayout layout;
  const std::string file = test::pack_sng(sample(), &layout);
  const SngIndex index = read_sng_index(file);
  EXPECT_EQ(index.mask, kMask);
  // The invalid value byte is replaced by the three-byte sequence shown, and the UTF-8 key is
  // lower-cased beyond ASCII.
  const MetadataMap want = {{"name", " New "}, {"artist", "A"}, {"\xC3\xA9tat", "\xEF\xBF\xBD"}};
  EXPECT_EQ(index.metadata, want);  // keys lower-cased, later pair wins, values untrimmed
  ASSERT_EQ(index.entries.size(), 3u);
  EXPECT_EQ(index.entries[0].name, "NOTES.CHART");
  EXPECT_EQ(index.entries[0].length, 6u);
  EXPECT_EQ(index.entries[0].offset, layout.data_offsets[0]);
  EXPECT_EQ(index.entries[1].offset, layout.data_offsets[1]);
  EXPECT_EQ(index.entries[2].name, "al\xEF\xBF\xBD.png");
  // Lookup ignores case in both directions: a lower-case query finds an upper-case name, and a
  // mixed-case query finds a lower-case one.
  EXPECT_EQ(find_sng_entry(index, "notes.chart"), &index.entries[0]);
  EXPECT_EQ(find_sng_entry(index, "Guitar.OGG"), &index.entries[1]);
  EXPECT_EQ(find_sng_entry(index, "notes.mid"), nullptr);
}

TEST(SngIndex, NotAContainer) {
  std::string forty_one = "SNGPKG";
  // 41 bytes, one short of the 42-byte header that the later cases start from.
  forty_one.resize(41, '\0');
  std::string wrong_magic = test::pack_sng(sample());
  wrong_magic[0] = 's';
  for (const std::string& bytes : {std::string(), forty_one, wrong_magic, std::string(100, 'x')}) {
    const SngIndex index = read_sng_index(bytes);
    EXPECT_TRUE(index.metadata.empty());
    EXPECT_TRUE(index.entries.empty());
    EXPECT_EQ(index.mask, SngMask{});
  }
  // The first 42 bytes alone are enough to yield the mask, with no metadata or entries.
  std::string header_only = test::pack_sng({kMask, {}, {}}).substr(0, 42);
  EXPECT_EQ(read_sng_index(header_only).mask, kMask);
}

TEST(SngIndex, CountLimits) {
  SngPack pack{kMask, {}, {{"song.ogg", "x"}}};
  // 100000 pairs are accepted, and since every key is the same they collapse to one map entry.
  pack.metadata.assign(100000, {"k", "v"});
  std::string file = test::pack_sng(pack);
  SngIndex index = read_sng_index(file);
  EXPECT_EQ(index.metadata.size(), 1u);
  EXPECT_EQ(index.entries.size(), 1u);

  // Setting the eight bytes at offset 34 to 100001 drops both metadata and entries but keeps the
  // mask.
  test::patch_le(file, 34, 100001, 8);
  index = read_sng_index(file);
  EXPECT_TRUE(index.metadata.empty());
  EXPECT_TRUE(index.entries.empty());
  EXPECT_EQ(index.mask, kMask);  // the mask is kept

  SngPack many{kMask, {{"name", "N"}}, {}};
  for (int i = 0; i < 100000; ++i) many.members.push_back({"f", ""});
  test::SngLayout layout;
  file = test::pack_sng(many, &layout);
  EXPECT_EQ(read_sng_index(file).entries.size(), 100000u);
  // The count eight bytes past the metadata set to 100001 drops every entry, while the metadata
  // already read stays.
  test::patch_le(file, layout.metadata_end + 8, 100001, 8);
  index = read_sng_index(file);
  EXPECT_EQ(index.metadata.size(), 1u);
  EXPECT_TRUE(index.entries.empty());
}

TEST(SngIndex, DamageKeepsWhatCameBefore) {
  test::SngLayout layout;
  const std::string file = test::pack_sng(sample(), &layout);
  // The first pair starts at byte 42 as a 4-byte key length, the 4-byte key Name, a 4-byte value
  // length and the 5-byte value, so a cut at 42+16 lacks one value byte and 42+17 keeps the pair.
  struct Case {
    size_t cut;  // file length after cutting
    size_t pairs;
    size_t entries;
  } cases[] = {
      {42, 0, 0},
      {42 + 3, 0, 0},                                    // inside the first key length
      {42 + 4 + 4 + 4 + 4, 0, 0},                        // value of the first pair missing one byte
      {42 + 4 + 4 + 4 + 5, 1, 0},                        // first pair complete
      {layout.metadata_end, 3, 0},                       // no index at all
      {layout.metadata_end + 15, 3, 0},                  // too few bytes for the file count
      {layout.metadata_end + 16, 3, 0},                  // count read, no entry fits
      {layout.entry_offsets[1] + 1 + 10 + 8 + 7, 3, 1},  // second entry's offset cut short
      {layout.entry_offsets[2], 3, 2},
      {layout.index_end, 3, 3},
  };
  for (const auto& c : cases) {
    const SngIndex index = read_sng_index(std::string_view(file).substr(0, c.cut));
    EXPECT_EQ(index.metadata.size(), c.pairs) << c.cut;
    EXPECT_EQ(index.entries.size(), c.entries) << c.cut;
  }
  // A key length that passes the end of the file stops the pairs there.
  std::string huge_key = file;
  // The second pair's key length set to 0xFFFFFFFF runs past the end: parsing stops with only the
  // first pair and no entries.
  test::patch_le(huge_key, 42 + 4 + 4 + 4 + 5, 0xFFFFFFFF, 4);
  const SngIndex index = read_sng_index(huge_key);
  EXPECT_EQ(index.metadata.size(), 1u);
  EXPECT_TRUE(index.entries.empty());
}

TEST(SngIndex, PrefixAsksForMoreUntilComplete) {
  SngPack pack = sample();
  // A 3000-byte value stretches the metadata so that many prefix lengths are incomplete.
  pack.metadata.push_back({"long", std::string(3000, 'L')});
  const std::string file = test::pack_sng(pack);
  const SngIndex whole = read_sng_index(file);
  // For every prefix length the reader either returns the whole file's index with bytes_needed
  // zero, or asks for more than it has but never more than the stated size.
  for (size_t len = 0; len <= file.size(); ++len) {
    const SngIndexRead read = read_sng_index_prefix(std::string_view(file).substr(0, len), file.size());
    if (read.bytes_needed == 0) {
      EXPECT_TRUE(same(read.index, whole)) << len;
    } else {
      EXPECT_GT(read.bytes_needed, len);
      EXPECT_LE(read.bytes_needed, file.size());
    }
  }
  // A truncated file is complete as soon as the prefix reaches its end.
  const std::string cut = file.substr(0, file.size() / 2);
  // With a prefix as long as the stated size, a cut file returns its partial index instead of
  // asking again.
  EXPECT_EQ(read_sng_index_prefix(cut, cut.size()).bytes_needed, 0u);
  // Bytes beyond the given file size are not read.
  test::SngLayout layout;
  const std::string small = test::pack_sng(sample(), &layout);
  // A stated size ending where the third entry starts gives exactly the first two entries and no
  // request for more.
  const SngIndexRead read = read_sng_index_prefix(small, layout.entry_offsets[2]);
  EXPECT_EQ(read.bytes_needed, 0u);
  EXPECT_EQ(names(read.index), (std::vector<std::string>{"NOTES.CHART", "guitar.ogg"}));
}

TEST(SngIndex, EntryBounds) {
  struct Case {
    uint64_t offset, length, size;
    bool fits;
  } cases[] = {
      {10, 90, 100, true},
      {10, 91, 100, false},
      {100, 0, 100, true},
      {101, 0, 100, false},
      {UINT64_MAX - 2, 5, 100, false},  // the sum would wrap
      {5, UINT64_MAX, 100, false},
  };
  // An entry fits when offset plus length is at most the size, 100 included; a sum that would wrap
  // past 64 bits is rejected rather than passed as a small value.
  for (const auto& c : cases) EXPECT_EQ(sng_entry_fits({"x", c.length, c.offset}, c.size), c.fits) << c.offset;
}
