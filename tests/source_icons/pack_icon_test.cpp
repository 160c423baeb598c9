/*
 * Covers how a setlist pack's name becomes an icon key. normalise_title lower-cases, drops
 * bracketed text at any depth and keeps only ASCII letters and digits. guess_pack_icon takes the
 * entry's own icon first and the list's default key next, ahead of its name rules and the title
 * map. build_title_map maps normalised titles to keys, taking index rows before source list lines
 * and keeping the first claim on each title.
 */
#include "source_icons/pack_icon.hpp"

#include <gtest/gtest.h>

using namespace brevanta;

TEST(PackIcon, Normalise) {
  const std::pair<const char*, const char*> cases[] = {
      {"Guitar Hero III: Legends of Rock (Wii) [DLC]", "guitarheroiiilegendsofrock"},
      {"A - Z Pack #1", "azpack1"},
      {"a(b[c]d)e", "ae"},
      {"x)y(z", "xy"},  // a closing bracket never takes the depth below zero
      {"(open", ""},
      {"Café Ω 9", "caf9"},
      {"Club_Mix 3", "clubmix3"},
  };
  // Unlike a stray closer, an unclosed bracket hides everything after it. Letters outside ASCII
  // and underscores are dropped, not folded.
  for (const auto& [text, normalised] : cases) EXPECT_EQ(normalise_title(text), normalised) << text;
}

TEST(PackIcon, GuessOrder) {
  // Keys are normalised titles and values are icon keys.
  const TitleMap titles = {{"guitarheroiii", "gh3"}, {"antihero", "antihero"}, {"antiherobeachepisode", "ahbe"}};
  struct Case {
    const char* name;
    const char* own_icon;
    const char* default_key;
    std::optional<std::string> icon;
  };
  const Case cases[] = {
      {"Angevil Hero II", "", "", "ah2"},
      {"Angevil Hero I", "", "", "ah1"},
      {"Zancharted III: Triple Thicc", "", "", "zancharted"},
      {"Guitar Hero X-II", "", "", "ghx2setlist"},
      {"Guitar Hero X", "", "", "ghx"},
      {"Guitar Zero 2: King Gizzard & the Lizard Wizard", "", "", "guitarzero2"},
      {"Guitar Zero Encore: Rocks The 70s", "", "", "guitarzero132"},
      {"A - Z Pack #3", "", "", "A2Z"},
      {"Instru-Metal 2", "", "", "imetal"},
      {"J-Rock Band Season 3 2024-12", "", "", "jrb"},
      {"Angevil Hero II", "mine", "", "mine"},  // the entry's own icon wins
      {"Angevil Hero II", "", "csc", "csc"},    // then the list's default key
      {"Angevil Hero II", "mine", "csc", "mine"},
      // Title map: whole name, before " - ", before ": ".
      {"Guitar Hero III: Legends of Rock - DLC", "", "", "gh3"},
      {"Anti Hero: Beach Episode - The Beach Sides", "", "", "ahbe"},
      {"Anti Hero: Something Else", "", "", "antihero"},
      {"Rock Band", "", "", std::nullopt},
      {"[Bracketed only]", "", "", std::nullopt},
  };
  // Built-in name rules give keys such as ghx2setlist for "Guitar Hero X-II" and A2Z for "A - Z
  // Pack #3", capitals kept. "Anti Hero: Beach Episode - The Beach Sides" cut before " - "
  // normalises to antiherobeachepisode and gives ahbe. "Anti Hero: Something Else" only matches on
  // "antihero", the part before ": ". A name in brackets normalises to empty and finds nothing.
  for (const auto& c : cases) EXPECT_EQ(guess_pack_icon(c.name, c.own_icon, c.default_key, titles), c.icon) << c.name;
}

TEST(PackIcon, TitleMapPrefersTheIndexAndItsOrder) {
  IconIndex index;
  index.rows = {{"first", "", "Shared Title"}, {"second", "", "Shared (Remix) Title"}, {"untitled", "x.png", ""}};
  const std::vector<SourceLine> sources = {{"fromlist", "Shared Title"}, {"Listed", "Only In List"}, {"()", "[]"}};
  const TitleMap map = build_title_map(index, sources);
  // "Shared (Remix) Title" normalises to the same sharedtitle as the first row but comes later, so
  // "first" keeps it. It also beats the source list's "fromlist". The untitled row, and a line
  // whose texts normalise to empty, add nothing.
  EXPECT_EQ(map, (TitleMap{{"sharedtitle", "first"}, {"onlyinlist", "Listed"}}));
}

TEST(PackIcon, EmbeddedIndexFeedsTheTitleMap) {
  // With an empty source list the map comes from the embedded index alone.
  const TitleMap map = build_title_map(embedded_icon_index(), {});
  EXPECT_EQ(map.at("guitarheroiiilegendsofrock"), "gh3");
  EXPECT_EQ(map.at("antiherobeachepisode"), "ahbe");
  // Rows with a known image file come first, so a shared title names them.
  EXPECT_EQ(map.at("guitarhero"), "gh1");
}
