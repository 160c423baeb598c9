/*
 * Tests the setlist catalog: the built-in default lists, how merge_catalogs combines a user
 * catalog with them, how strict parse_catalog is, and the get_setlist_catalog command. That
 * command reads the catalog file in the config folder, merges it with the defaults, rewrites the
 * file and answers only the entries that have a link, with icons filled in. App builds an AppState
 * over its own TempDir, so each test starts from an empty config folder. call() runs the command
 * and parses its answer back into a Catalog.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "commands/dispatch.hpp"
#include "library/state_files.hpp"
#include "setlists/catalog_store.hpp"
#include "source_icons/icon_cache.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace brevanta {
// gtest finds this through argument-dependent lookup, so failing comparisons print entries as
// {name, url, icon} rather than raw bytes.
void PrintTo(const CatalogEntry& e, std::ostream* os) {
  *os << "{" << e.name << ", " << e.url << ", " << e.icon << "}";
}
}  // namespace brevanta

namespace {

namespace fs = std::filesystem;

struct App {
  TempDir config;
  // Events are dropped; none of these tests inspect them.
  EmitEvent emit = [](std::string_view, std::string) {};
  // Declared after config because its initializer reads config.path().
  std::unique_ptr<AppState> state = make_app_state(config.path(), load_state(config.path()));

  Catalog call() {
    CommandContext ctx{*state, emit};
    auto answer = run_command(*find_command("get_setlist_catalog"), ctx, "{}");
    EXPECT_TRUE(answer.ok());
    // When the command fails, parsing "" makes the check fail, and an empty Catalog is returned
    // instead of reading a missing value.
    auto parsed = parse_catalog(answer.ok() ? answer.value() : "");
    EXPECT_TRUE(parsed);
    return parsed.value_or(Catalog{});
  }
  fs::path file() const { return config / kCatalogFile; }
  // What the command stored on disk, or an empty Catalog if the file does not parse.
  Catalog written() const { return parse_catalog(slurp(file())).value_or(Catalog{}); }
};

std::vector<std::string> names(const std::vector<CatalogEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.name);
  return out;
}

const CatalogEntry* find(const std::vector<CatalogEntry>& list, const std::string& name) {
  for (const auto& e : list) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// Copies of an unparsable catalog file are found by this file-name prefix.
std::vector<fs::path> set_aside_files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with("setlist-catalog.unreadable-")) out.push_back(e.path());
  }
  return out;
}

}  // namespace

// The list sizes and the first and last names pin both the contents and the order of each default
// list; an entry with no known link keeps an empty url.
TEST(CatalogDefaults, ListsEveryNamedPackInOrder) {
  const Catalog d = default_catalog();
  ASSERT_EQ(d.official.size(), 50u);
  ASSERT_EQ(d.community.size(), 122u);
  ASSERT_EQ(d.csc.size(), 73u);
  EXPECT_EQ(d.official.front().name, "Guitar Hero");
  EXPECT_EQ(d.official.back().name, "Rock Revolution");
  EXPECT_EQ(d.community.front().name, "Bitcrusher");
  EXPECT_EQ(d.community.back().name, "Zero Gravity 3D");
  EXPECT_EQ(d.csc.front().name, "June 2018: Anything But Metal #1 [X only]");
  EXPECT_EQ(d.csc.back().name, "Q2 2026: Video Games 4");
  ASSERT_NE(find(d.csc, "Q3 2023: \"The\""), nullptr);
  ASSERT_NE(find(d.community, "Djent Hero Collection Pack #9"), nullptr);
  EXPECT_EQ(find(d.community, "Crystallizer")->icon, "crystall");
  EXPECT_EQ(find(d.community, "Zancharted VII: Septuple Schmingus")->icon, "zancharted");
  EXPECT_EQ(find(d.official, "Guitar Hero")->url, "https://drive.google.com/file/d/1Z6tPssOVX81VVi_1XqQO9GpsNUtIhabH");
  EXPECT_EQ(find(d.official, "Guitar Hero - Endless Setlist")->url, "");  // no known link
}

TEST(CatalogMerge, UserEntriesFirstThenMissingDefaults) {
  const Catalog defaults{
      {{"Rock Band", "rb", ""}, {"Rock Band 2", "rb2", ""}}, {{"Crystallizer", "c", "crystall"}}, {}};
  struct Case {
    const char* what;
    Catalog user;
    Catalog merged;
  };
  // Within each list, the user's entries come first in their own order, with their url (even a
  // blank one) and icon. A default is appended afterwards only when no user entry has exactly the
  // same, case-sensitive name.
  const Case cases[] = {
      {"no user entries", {}, defaults},
      {"blank link kept, default not added again",
       {{{"Rock Band", "  ", ""}}, {}, {}},
       {{{"Rock Band", "  ", ""}, {"Rock Band 2", "rb2", ""}}, defaults.community, {}}},
      {"renamed entry stays, default comes back after the user's entries",
       {{{"Rock Band (mine)", "rb", ""}}, {}, {}},
       {{{"Rock Band (mine)", "rb", ""}, {"Rock Band", "rb", ""}, {"Rock Band 2", "rb2", ""}}, defaults.community, {}}},
      {"user's url and icon win; own packs keep their place",
       {{}, {{"Crystallizer", "mine", ""}, {"My Pack", "p", "x"}}, {{"Month", "m", ""}}},
       {defaults.official, {{"Crystallizer", "mine", ""}, {"My Pack", "p", "x"}}, {{"Month", "m", ""}}}},
      {"names match exactly",
       {{{"rock band", "x", ""}}, {}, {}},
       {{{"rock band", "x", ""}, {"Rock Band", "rb", ""}, {"Rock Band 2", "rb2", ""}}, defaults.community, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_catalogs(c.user, defaults), c.merged) << c.what;
}

TEST(CatalogParse, RejectsEntriesWithoutNameAndWrongTypes) {
  // Unknown keys such as _comment are accepted. An entry without a name, a null icon, a list that
  // is not an array, a root that is not an object, a repeated list key or truncated text each make
  // the whole catalog unreadable.
  const std::pair<const char*, bool> cases[] = {
      {R"({"_comment": "x", "official": [{"name": "A"}]})", true},
      {R"({})", true},
      {R"({"csc": [{"url": "u"}]})", false},
      {R"({"csc": [{"name": "A", "icon": null}]})", false},
      {R"({"csc": {}})", false},
      {R"([])", false},
      {R"({"official": [], "official": []})", false},
      {"{", false},
  };
  for (const auto& [text, readable] : cases) EXPECT_EQ(parse_catalog(text).has_value(), readable) << text;
}

TEST(CatalogCommand, FirstCallWritesAllDefaultsAndAnswersLinkedOnes) {
  App app;
  const Catalog answer = app.call();
  const Catalog defaults = default_catalog();
  EXPECT_EQ(app.written(), defaults);
  const std::string text = slurp(app.file());
  // The file is written with two-space indentation and without _comment, and it ends at the
  // closing brace with no newline after it.
  EXPECT_TRUE(
      text.starts_with("{\n  \"official\": [\n    {\n      \"name\": \"Guitar Hero\",\n      \"url\": \"https://"));
  EXPECT_EQ(text.find("_comment"), std::string::npos);
  EXPECT_EQ(text.back(), '}');

  size_t linked = 0;
  // The answer must hold exactly the entries with a non-empty url, counted here over all three
  // default lists; unlinked defaults stay in the file only.
  for (const auto* list : {&defaults.official, &defaults.community, &defaults.csc}) {
    for (const auto& e : *list) linked += e.url.empty() ? 0 : 1;
  }
  EXPECT_EQ(answer.official.size() + answer.community.size() + answer.csc.size(), linked);
  // Every csc entry gets the icon "csc"; entries in the other lists get an icon chosen from their
  // names.
  for (const auto& e : answer.csc) EXPECT_EQ(e.icon, "csc") << e.name;
  EXPECT_EQ(find(answer.community, "Angevil Hero II")->icon, "ah2");
  EXPECT_EQ(find(answer.official, "Guitar Hero")->icon, "gh1");
  EXPECT_EQ(find(answer.official, "Guitar Hero III: Legends of Rock - DLC")->icon, "gh3");
  EXPECT_EQ(find(answer.community, "Anti Hero: Beach Episode - The Beach Sides")->icon, "ahbe");
}

TEST(CatalogCommand, UserFileMergedRewrittenAndIconsGuessed) {
  App app;
  write_file(app.file(), R"({"official": [{"name": "Rock Band", "url": " "}],
    "community": [{"name": "Zancharted III: Triple Thicc", "url": "z"},
                  {"name": "Crystallizer", "url": "c  "},
                  {"name": "My Pack", "url": "p", "icon": "mine"}],
    "csc": [{"name": "Mine", "url": "m", "icon": "own"}, {"name": "Other", "url": "o"}], "extra": 1})");
  // A cached sources list adds a title for the icon "beach", so the command must read the icon
  // cache folder as well as the catalog file.
  write_file(app.config / kIconCacheFolder / kSourcesListFile, "beach'=' Anti Hero: Beach Episode - The Beach Sides\n");
  const Catalog answer = app.call();

  // A url of only spaces is kept as written in the file, but the entry counts as unlinked and is
  // left out of the answer.
  EXPECT_EQ(app.written().official.front(), (CatalogEntry{"Rock Band", " ", ""}));
  EXPECT_EQ(find(answer.official, "Rock Band"), nullptr);
  EXPECT_EQ(names(answer.community).at(0), "Zancharted III: Triple Thicc");
  EXPECT_EQ(answer.community.at(0).icon, "zancharted");
  // The user's entry keeps its own (empty) icon; the url is passed on untrimmed.
  EXPECT_EQ(answer.community.at(1), (CatalogEntry{"Crystallizer", "c  ", ""}));
  EXPECT_EQ(answer.community.at(2), (CatalogEntry{"My Pack", "p", "mine"}));
  // A csc entry with its own icon keeps it; one without an icon gets "csc".
  EXPECT_EQ(answer.csc.at(0).icon, "own");
  EXPECT_EQ(answer.csc.at(1).icon, "csc");
  // The cached source list extends the title map, and the whole name is tried first.
  EXPECT_EQ(find(answer.community, "Anti Hero: Beach Episode - The Beach Sides")->icon, "beach");
  // Unknown top-level keys are dropped when the file is rewritten.
  EXPECT_EQ(slurp(app.file()).find("\"extra\""), std::string::npos);
}

TEST(CatalogCommand, UnparsableUserFileIsSetAsideNotLost) {
  // Both truncated text and a valid document with an entry that has no name count as broken.
  for (const std::string broken : {"{ \"official\": [", R"({"official": [{"url": "no name"}]})"}) {
    App app;
    write_file(app.file(), broken);
    const Catalog answer = app.call();
    EXPECT_EQ(names(answer.official).front(), "Guitar Hero");
    // The broken file is replaced by the defaults, and its exact content is kept in a set-aside
    // file ending in ".json".
    EXPECT_EQ(app.written(), default_catalog());
    const auto aside = set_aside_files(app.config.path());
    ASSERT_EQ(aside.size(), 1u) << broken;
    EXPECT_EQ(slurp(aside.front()), broken);
    EXPECT_TRUE(aside.front().filename().string().ends_with(".json"));

    // A second broken file on the same second gets a name of its own.
    write_file(app.file(), broken + " ");
    app.call();
    EXPECT_EQ(set_aside_files(app.config.path()).size(), 2u);
  }
}

TEST(CatalogCommand, UnreadableUserFileIsLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  App app;
  write_file(app.file(), R"({"official": [{"name": "Mine", "url": "u"}]})");
  // With only write permission the file cannot be read. The command falls back to the defaults but
  // must neither overwrite the file nor set it aside.
  fs::permissions(app.file(), fs::perms::owner_write);
  EXPECT_EQ(names(app.call().official).front(), "Guitar Hero");
  // Read permission is restored so the content can be checked and the TempDir removed.
  fs::permissions(app.file(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(slurp(app.file()), R"({"official": [{"name": "Mine", "url": "u"}]})");
}
