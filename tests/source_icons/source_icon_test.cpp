/*
 * Tests lookup_source_icon, which turns an icon key into image bytes and a title. Keys are trimmed
 * and compared case-insensitively, and underscores are dropped. Titles come from a cached source
 * list before the embedded index. A cached image file is used when it exists and is not empty.
 * Otherwise the FetchIcon callback is asked and a non-empty answer is stored. source_icon_json
 * writes a data URL and title, or null when nothing is known. The Icons fixture records each file
 * name fetched, and other tests cover index parsing, MIME types and the command's argument checks.
 */
#include "source_icons/source_icon.hpp"

#include <gtest/gtest.h>

#include "commands/dispatch.hpp"
#include "commands/icon_commands.hpp"
#include "core/digest.hpp"
#include "library/state_files.hpp"
#include "source_icons/icon_cache.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::slurp;
using test::TempDir;
using test::write_file;

namespace {

struct Icons {
  TempDir config;
  std::vector<std::string> fetched;
  std::optional<std::string> served;  // what the fake repository answers

  // Records each requested file name and answers with whatever served holds at the time.
  FetchIcon fetch = [this](std::string_view file) {
    fetched.emplace_back(file);
    return served;
  };
  std::filesystem::path cache() const { return config / kIconCacheFolder; }
  void cached(const std::string& name, const std::string& bytes) { write_file(cache() / name, bytes); }
  // Runs a lookup in the fixture's config folder and returns its JSON, so cases compare plain
  // strings.
  std::string lookup(std::string_view icon) {
    return source_icon_json(lookup_source_icon(config.path(), icon, embedded_icon_index(), fetch));
  }
};

// Builds the expected JSON for a found image: a base64 data URL with its MIME type, then the
// title.
std::string answer(const std::string& mime, const std::string& bytes, const std::string& title) {
  return "{\"dataUrl\":\"data:" + mime + ";base64," + base64(bytes) + "\",\"title\":\"" + title + "\"}";
}

}  // namespace

TEST(SourceIcon, FromCacheAndIndex) {
  Icons icons;
  icons.cached("A2Z.png", "a2z-image");
  icons.cached("ccc.png", "ccc-image");
  icons.cached("AH1.PNG", "ah1-image");
  icons.cached("GHXSETLIST.Png", "ghx-image");
  icons.cached("fan.webp", "webp-image");
  icons.cached("photo.JPeG", "jpeg-image");
  struct Case {
    const char* icon;
    std::string json;
  };
  // fan.webp is answered as image/png, and photo.JPeG is matched in any case as image/jpeg. Keys
  // missing from the index get an empty title, c3customs shows ccc's entry, and keys starting with
  // ugc give null.
  const Case cases[] = {
      {"  A2Z \t", answer("image/png", "a2z-image", "A-Z packs")},
      {"c3customs", answer("image/png", "ccc-image", "Customs Creator Collective")},
      {"ah1", answer("image/png", "ah1-image", "Angevil Hero")},
      {"ghxsetlist", answer("image/png", "ghx-image", "Guitar Hero X")},
      {"fan", answer("image/png", "webp-image", "")},
      {"PHOTO", answer("image/jpeg", "jpeg-image", "")},
      {"gh_x_setlist", answer("image/png", "ghx-image", "Guitar Hero X")},  // underscores dropped
      {"", "null"},
      {"   ", "null"},
      {"UGC_something", "null"},
      {"ugc", "null"},
      {"nothing-known", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(icons.lookup(c.icon), c.json) << c.icon;
  // Every case was answered from the cache or the index; no fetch was made.
  EXPECT_TRUE(icons.fetched.empty());
}

TEST(SourceIcon, MissingFileIsFetchedOnceAndCached) {
  Icons icons;
  icons.served = std::string("\x89PNG-gh5", 8);
  EXPECT_EQ(icons.lookup("gh5dlc"), answer("image/png", *icons.served, "Guitar Hero 5 DLC"));
  // The file is fetched under the index's name, not the lower-case key.
  EXPECT_EQ(icons.fetched, std::vector<std::string>{"gh5DLC.png"});  // the repository's own capitals
  EXPECT_EQ(slurp(icons.cache() / "gh5DLC.png"), *icons.served);

  icons.served.reset();
  // served is cleared, so this answer must come from the cached copy, and the fetch count stays at
  // one.
  EXPECT_EQ(icons.lookup("gh5dlc"), answer("image/png", "\x89PNG-gh5", "Guitar Hero 5 DLC"));
  EXPECT_EQ(icons.fetched.size(), 1u);
}

TEST(SourceIcon, FailedOrEmptyFetchLeavesOnlyTheTitle) {
  // No answer and an empty answer are both treated as a failed fetch.
  for (const auto& served : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    Icons icons;
    icons.served = served;
    icons.cached("ghx.png", "");  // an empty cached file does not count
    EXPECT_EQ(icons.lookup("gh1"), "{\"dataUrl\":null,\"title\":\"Guitar Hero\"}");
    // ghx has an empty index title, and its empty cached file still leads to a fetch of ghx.png.
    EXPECT_EQ(icons.lookup("ghx"), "{\"dataUrl\":null,\"title\":\"\"}");
    EXPECT_EQ(icons.fetched, (std::vector<std::string>{"gh1.png", "ghx.png"}));
    // A failed fetch writes no file.
    EXPECT_FALSE(std::filesystem::exists(icons.cache() / "gh1.png"));
  }
}

TEST(SourceIcon, CachedSourceListComesBeforeTheIndex) {
  Icons icons;
  // Each line is key'='title, with the key in any case and blanks trimmed. The line without a
  // separator and the line with a blank title give way to the later Gh1 line, \r included. The
  // title is split at the first separator only, so later quotes and '=' stay in it.
  icons.cached(kSourcesListFile,
               "no separator here\n"
               "GH1 '='   \n"
               "Gh1'=' Guitar Hero (from the list) \r\n"
               "newkey'='New 'Quoted'='Title\n");
  icons.cached("newkey.gif", "gif");
  EXPECT_EQ(icons.lookup("gh1"), "{\"dataUrl\":null,\"title\":\"Guitar Hero (from the list)\"}");
  EXPECT_EQ(icons.lookup("NewKey"), answer("image/gif", "gif", "New 'Quoted'='Title"));
  // sources.txt is no image.
  EXPECT_EQ(icons.lookup("sources"), "null");
}

TEST(SourceIcon, WorksWithoutACacheFolder) {
  TempDir dir;
  write_file(dir / "config", "a file where the folder would be");
  std::vector<std::string> fetched;
  // The config path is a file, so nothing can be cached, yet the fetched bytes are still returned.
  const auto icon = lookup_source_icon(dir / "config", "gh3", embedded_icon_index(), [&](std::string_view f) {
    fetched.emplace_back(f);
    return std::optional<std::string>("img");
  });
  EXPECT_EQ(source_icon_json(icon), answer("image/png", "img", "Guitar Hero III: Legends of Rock"));
}

TEST(SourceIcon, CommandArguments) {
  Icons icons;
  // Builds a real app state so the command runs through its normal argument checks, with events
  // dropped.
  auto state = make_app_state(icons.config.path(), load_state(icons.config.path()));
  EmitEvent emit = [](std::string_view, std::string) {};
  CommandContext ctx{*state, emit};
  auto missing = get_source_icon_with(ctx, Args("get_source_icon", json::parse("{}").value()), icons.fetch);
  ASSERT_FALSE(missing.ok());
  // A missing icon key is an error, not a null answer.
  EXPECT_EQ(missing.error(), "command get_source_icon missing required key icon");
  auto none =
      get_source_icon_with(ctx, Args("get_source_icon", json::parse(R"({"icon":"ugc1"})").value()), icons.fetch);
  ASSERT_TRUE(none.ok());
  // An unknown key succeeds with the JSON text null.
  EXPECT_EQ(none.value(), "null");
}

TEST(SourceIcon, EmbeddedIndexKnownRows) {
  const IconIndex& index = embedded_icon_index();
  struct Row {
    const char* key;
    const char* file;
    const char* title;
  };
  const Row rows[] = {{"gh1", "gh1.png", "Guitar Hero"},
                      {"gh3", "gh3.png", "Guitar Hero III: Legends of Rock"},
                      {"gh5dlc", "gh5DLC.png", "Guitar Hero 5 DLC"},
                      {"a2z", "A2Z.png", "A-Z packs"},
                      {"ah2", "ah2.png", "Angevil Hero 2"},
                      {"bitcrusher", "bitcrusher.png", "Bitcrusher"},
                      {"ch", "ch.png", "Clone Hero"},
                      {"charts2", "charts2.png", "C.H.A.R.T.S. 2"},
                      {"ghx", "ghx.png", ""},
                      {"ghxsetlist", "", "Guitar Hero X"},
                      {"ccc", "ccc.png", "Customs Creator Collective"}};
  for (const auto& r : rows) {
    const auto* entry = index.find(r.key);
    ASSERT_NE(entry, nullptr) << r.key;
    EXPECT_EQ(entry->file, r.file) << r.key;
    EXPECT_EQ(entry->title, r.title) << r.key;
  }
  // c3customs has no row of its own; its lookups go through the ccc row.
  EXPECT_EQ(index.find("c3customs"), nullptr);  // reached through "ccc"
}

TEST(SourceIcon, IndexParsing) {
  // Text that is not JSON gives no rows, and a row whose file is not a string is dropped.
  EXPECT_TRUE(parse_icon_index("not json").rows.empty());
  EXPECT_TRUE(parse_icon_index(R"({"a": {"file": 1, "title": ""}})").rows.empty());
  // For the repeated key b, only the first row counts: it keeps first place and file b.png, and
  // the later title is ignored.
  const IconIndex index = parse_icon_index(R"({"b": {"file": "b.png"}, "a": {"title": "A"}, "b": {"title": "x"}})");
  ASSERT_EQ(index.rows.size(), 2u);
  EXPECT_EQ(index.rows[0].key, "b");
  EXPECT_EQ(index.find("b")->file, "b.png");
  EXPECT_EQ(index.find("a")->title, "A");
}

TEST(SourceIcon, MimeTypes) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.jpg", "image/jpeg"}, {"a.JPEG", "image/jpeg"},   {"a.gif", "image/gif"}, {"a.png.webp", "image/png"},
      {"noext", "image/png"},  {"a.jpg.png", "image/png"}, {"a.", "image/png"},
  };
  // Only the last extension counts, in any case. Unknown, missing or empty extensions, webp among
  // them, give image/png.
  for (const auto& [name, mime] : cases) EXPECT_EQ(icon_mime_type(name), mime) << name;
}
