/*
 * Tests the DTA reader and value helpers. dta::parse builds a flat tree: all nodes sit in one
 * vector, a list's children are a span of node indices from elements, and top lists the outermost
 * nodes. The dump helper walks that tree with its own stack, so a million-deep nesting parses and
 * prints without recursion. The other tests cover field lookup, integer parsing at its 64-bit
 * limits, rank to tier mapping per instrument, genre reshaping and whitespace trimming.
 */
#include "stfs/dta.hpp"

#include <gtest/gtest.h>

#include <span>

#include "stfs/dta_values.hpp"

using namespace brevanta;

namespace {

// Atoms in angle brackets, lists in parentheses, one space between nodes.
std::string dump(const dta::Tree& tree) {
  std::string out;
  // Explicit stack of (list, next element) so deep trees print too.
  struct Frame {
    std::span<const std::size_t> items;
    std::size_t next;
  };
  // Starts from the top-level sequence. That frame is not a list, so it prints no brackets of its
  // own.
  std::vector<Frame> stack{{tree.top, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    // A finished frame pops; it closes a bracket unless it was the top level.
    if (f.next == f.items.size()) {
      stack.pop_back();
      if (!stack.empty()) out += ')';
      continue;
    }
    // One space goes before every element but the first in its sequence.
    if (f.next > 0) out += ' ';
    // f.next is advanced before push_back, because growing the stack can invalidate the reference
    // f.
    const dta::Node& n = tree.at(f.items[f.next++]);
    if (n.is_list) {
      out += '(';
      stack.push_back({tree.items(n), 0});
    } else {
      out += "<" + std::string(tree.atom(n)) + ">";
    }
  }
  return out;
}

}  // namespace

TEST(DtaParse, Syntax) {
  struct Case {
    std::string text, tree;
  } cases[] = {
      {"", ""},
      {"(song (name \"A B\") (rank (drum 124)))", "(<song> (<name> <A B>) (<rank> (<drum> <124>)))"},
      {"[a {b) c]", "(<a> (<b>) <c>)"},        // any closer ends the innermost list
      {") a ] (b", "<a> (<b>)"},               // top-level closers dropped, end closes lists
      {"(a ; comment (b)\n c)", "(<a> <c>)"},  // comment to end of line
      {"(a;c\nb)", "(<a> <b>)"},
      {"; only a comment", ""},
      {"'it''s' \"x'y\"", "<it> <s> <x'y>"},  // no escapes; each quote ends its own kind
      {"\"never closed (a b)", "<never closed (a b)>"},
      {"a\"b\"c", "<a> <b> <c>"},
      {"(\"\")", "(<>)"},           // an empty quoted atom is still an atom
      {"\t\f\r\n x\vy", "<x\vy>"},  // vertical tab is not a separator
      {"-1.5 kTempo songs/x/y", "<-1.5> <kTempo> <songs/x/y>"},
      {"(a)(b)()", "(<a>) (<b>) ()"},
  };
  // Each text must print as the expected bracketed form, so these cases pin how closers, quotes,
  // comments and separators are parsed.
  for (const auto& c : cases) EXPECT_EQ(dump(dta::parse(c.text)), c.tree) << c.text;
}

TEST(DtaParse, DeepNestingNeitherRecursesNorOverflows) {
  const std::size_t depth = 1'000'000;
  // One million openers, one atom, then half as many closers of the other kind; end of input
  // closes the remaining 500,000 lists.
  const std::string text = std::string(depth, '(') + "x" + std::string(depth / 2, ']');
  const auto tree = dta::parse(text);
  ASSERT_EQ(tree.top.size(), 1u);
  // One node for each list plus the atom x.
  EXPECT_EQ(tree.nodes.size(), depth + 1);
  EXPECT_EQ(tree.atom(tree.nodes.back()), "x");
  EXPECT_EQ(tree.elements.size(), depth);  // every node but the outermost list has its parent
}

TEST(DtaParse, FieldLookup) {
  const auto tree =
      dta::parse("(key (NAME \"Title\") (name other) (artist) (album (x)) ((genre rock)) (year 1999 2000))");
  const dta::Node& entry = tree.at(tree.top[0]);
  EXPECT_EQ(dta::text_value(tree, entry, "name"), "Title");         // first match, key case ignored
  EXPECT_EQ(dta::text_value(tree, entry, "artist"), std::nullopt);  // no second element
  EXPECT_EQ(dta::text_value(tree, entry, "album"), std::nullopt);   // value is a list
  EXPECT_NE(dta::field(tree, entry, "album"), nullptr);
  EXPECT_EQ(dta::field(tree, entry, "genre"), nullptr);  // head is a list, not a key
  EXPECT_EQ(dta::text_value(tree, entry, "year"), "1999");
  EXPECT_EQ(dta::text_value(tree, entry, "key"), std::nullopt);  // the song key is no field
}

TEST(DtaValues, Numbers) {
  struct Case {
    std::string text;
    std::optional<uint64_t> unsigned_value;
    std::optional<int64_t> signed_value;
  } cases[] = {
      {"215000", 215000, 215000},
      {"+215000", 215000, 215000},
      {"-1", std::nullopt, -1},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"18446744073709551615", UINT64_MAX, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"9223372036854775807", 9223372036854775807ull, INT64_MAX},
      {"-9223372036854775808", std::nullopt, INT64_MIN},
      {"-9223372036854775809", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Only read_unsigned turns down '-', and both accept a leading '+'. A lone sign, blanks,
    // fractions and values one past either limit give nullopt, while the exact limits parse.
    EXPECT_EQ(dta::read_unsigned(c.text), c.unsigned_value) << c.text;
    EXPECT_EQ(dta::read_signed(c.text), c.signed_value) << c.text;
  }
}

TEST(DtaValues, RanksToTiers) {
  struct Case {
    std::string instrument;
    int64_t rank;
    std::optional<std::string> difficulty;
    int32_t tier;
  } cases[] = {
      {"drum", 124, "drums", 1},
      {"drum", 448, "drums", 6},
      {"drums", 100, "drums", 1},
      {"drum", 1, "drums", 1},
      {"drum", 0, std::nullopt, 0},
      {"drum", -5, std::nullopt, 0},
      {"bass", 228, "bass", 3},
      {"bass", 227, "bass", 2},
      {"guitar", 409, "guitar", 6},
      {"vocals", 353, "vocals", 5},
      {"keys", 269, "keys", 3},
      {"real_keys", 443, "real_keys", 6},
      {"real_guitar", 205, "real_guitar", 2},
      {"real_bass", 208, "real_bass", 2},
      {"band", 300, std::nullopt, 0},
      {"Guitar", 300, std::nullopt, 0},
      {"drum", INT64_MAX, "drums", 6},
  };
  for (const auto& c : cases) {
    // drum and drums both map to the drums difficulty. Rank 227 gives bass tier 2 and 228 gives
    // tier 3. Ranks of zero or below, unknown instruments and a capitalised name give nothing, and
    // INT64_MAX gives the top tier, 6.
    const auto tier = dta::rank_tier(c.instrument, c.rank);
    ASSERT_EQ(tier.has_value(), c.difficulty.has_value()) << c.instrument << " " << c.rank;
    if (tier) {
      EXPECT_EQ(tier->difficulty, *c.difficulty);
      EXPECT_EQ(tier->tier, c.tier) << c.instrument << " " << c.rank;
    }
  }
}

TEST(DtaValues, GenreReshapingAndTrimming) {
  struct Case {
    std::string in, out;
  } genres[] = {
      {"classicrock", "Classicrock"},
      {"new_wave", "New Wave"},
      {"hip-hop rap", "Hip Hop rap"},
      {"", ""},
      {"-x", " X"},
      {"a__b", "A  B"},
      {"\xC3\xA9mo", "\xC3\x89mo"},
      {"stra\xC3\x9F"
       "e_\xC3\x9F",
       "Stra\xC3\x9F"
       "e SS"},            // full upper-casing
      {"indie", "Indie"},  // ASCII even under a Turkish locale
  };
  // Each '_' or '-' becomes a space and the letter after it is upper-cased, as is the first
  // letter. Letters after an existing space are kept, so "hip-hop rap" gives "Hip Hop rap".
  for (const auto& c : genres) EXPECT_EQ(dta::reshape_genre(c.in), c.out) << c.in;
  // ASCII blanks and carriage returns are trimmed from both ends.
  EXPECT_EQ(dta::trim(" \t Alice \r"), "Alice");
  EXPECT_EQ(dta::trim("\xE3\x80\x80"
                      "Bob\xC2\xA0"),
            "Bob");  // ideographic and no-break spaces
  // A non-space multi-byte character is kept whole, and all-blank text trims to empty.
  EXPECT_EQ(dta::trim("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(dta::trim("   "), "");
}
