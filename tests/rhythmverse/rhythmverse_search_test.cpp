/*
 * Tests search_rhythmverse and the lenient value readers it uses. The command POSTs form-encoded
 * fields to either the list path or the live-search path, then maps the loosely typed song records
 * it gets back into a fixed JSON shape. Site routes both paths to one canned reply, so a test can
 * check the request's shape, the record mapping, the totals and each error text.
 * parse_rhythmverse_search and rhythmverse_search_json are also called directly, without HTTP, and
 * rv::loose_text / rv::loose_integer are checked value by value.
 */
#include "rhythmverse/rhythmverse_search.hpp"

#include <gtest/gtest.h>

#include "chorus/service_app.hpp"
#include "rhythmverse/loose_values.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::ScopedEnv;

namespace {

constexpr const char* kListPath = "/api/yarg/songfiles/list";
constexpr const char* kLivePath = "/api/yarg/songfiles/search/live";
// The percent-encoded form of
// sort[0][sort_by]=update_date&sort[0][sort_order]=DESC&data_type=full, which starts every request
// body.
constexpr const char* kFixedFields =
    "sort%5B0%5D%5Bsort_by%5D=update_date&sort%5B0%5D%5Bsort_order%5D=DESC&data_type=full";

struct Site {
  FakeHttpServer server;
  // Declared after server because it reads server.base().
  ScopedEnv env{"BREVANTA_RHYTHMVERSE", server.base()};
  explicit Site(HttpTestReply reply) {
    // The reply is copied into each handler, so both paths answer identically.
    for (const char* path : {kListPath, kLivePath}) server.on(path, [reply](const HttpTestRequest&) { return reply; });
  }
};

json::Document doc(const std::string& text) {
  auto d = json::parse(text);
  EXPECT_TRUE(d) << text;
  // A failed parse is reported, then an empty Document is returned so the loop can go on to the
  // next case.
  return d ? std::move(*d) : json::Document();
}

}  // namespace

TEST(RhythmVerseSearch, FormFieldsInOrderPathAndHeaders) {
  Site site(HttpTestReply::text(R"({"data":{"songs":[]}})", "application/json"));
  test::ServiceApp app;
  const std::string fixed = kFixedFields;
  // The cases pin these rules. A blank query goes to the list path and a non-blank one to the live
  // path with text=. Page 0 is sent as page=1. records is always 25. Values are trimmed, and blank
  // or null filters are left out. The order is page, records, text, instrument, year, genre.
  // Spaces become + and & becomes %26.
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {R"({"query":"  ","page":0,"instrument":"","year":"","genre":""})", kListPath, fixed + "&page=1&records=25"},
      {R"({"query":"","page":4})", kListPath, fixed + "&page=4&records=25"},
      {R"({"query":" Iron Maiden ","page":2,"instrument":" drums ","year":" 1999 ","genre":"Heavy & Loud"})", kLivePath,
       fixed + "&page=2&records=25&text=Iron+Maiden&instrument=drums&year=1999&genre=Heavy+%26+Loud"},
      {R"({"query":"","page":1,"instrument":null,"year":"2001","genre":"  "})", kListPath,
       fixed + "&page=1&records=25&year=2001"},
  };
  // The answers are ignored; only the requests the server recorded are compared.
  for (const auto& [args, path, body] : cases) app.ok("search_rhythmverse", args);
  const auto requests = site.server.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < requests.size(); ++i) {
    const HttpTestRequest& r = requests[i];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, std::get<1>(cases[i]));
    EXPECT_EQ(r.body, std::get<2>(cases[i]));
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("X-Requested-With"), "XMLHttpRequest");
    // Search requests carry no User-Agent, unlike preview downloads.
    EXPECT_EQ(r.header("User-Agent"), std::nullopt);
  }
}

TEST(RhythmVerseSearch, ItemsMappedFromLooseRecords) {
  // The records cover each mapping rule. A file field beats its data field (album "FA" over "").
  // charter comes from author.name, or from user when that name is empty. song_length is in
  // seconds ("215" → 215000 ms, negative → 0). Difficulties come only from file: -1 and "x" are
  // dropped, "+5" gives 5, and diff_prokeys is renamed real_keys. The last three records have no
  // usable file_id, a non-object record is skipped, and a numeric id 7.5 becomes "7.5".
  Site site(HttpTestReply::text(
      R"({"status":"success","data":{"records":{"total_filtered":"12","total_available":900},"songs":[
    {"data":{"title":"T","artist":"A","album":"","genre":null,"year":1999,"song_length":"215","album_art":"/img/a.jpg",
             "diff_guitar":2,"diff_drums":"4","diff_keys":1.5},
     "file":{"file_id":123,"file_album":"FA","file_genre":"Rock","author":{"name":"Auth"},"charter":"C",
             "gameformat":"rb3xbox","diff_guitar":-1,"diff_bass":3,"diff_prokeys":"+5","diff_vocals":"x",
             "diff_guitarghl":0,"download_url":"https://drive.google.com/file/d/X/view",
             "download_page_url_full":"https://rhythmverse.co/songfile/123","file_name":"t.zip","size":"2048"}},
    {"data":"not an object",
     "file":{"file_id":"abc","file_title":"FT","download_url":"/download_file/abc","author":{"name":""},
             "download_page_url_full":"https://site/page","user":"U","song_length":-20,"size":-5,
             "album_art":"https://cdn/x.png","file_year":"2004"}},
    {"data":{"title":"no file id"}},
    {"file":{"file_id":""}},
    {"file":{"file_id":7.5,"album_art":"img/b.png"}},
    "not a record"
  ]}})"));
  test::ServiceApp app;
  // total is 12 from total_filtered even though only three songs survive. The difficulties appear
  // in key order, not in the file's order.
  std::string expected =
      R"({"total":12,"songs":[)"
      R"({"fileId":"123","title":"T","artist":"A","album":"FA","genre":"Rock","year":"1999","charter":"Auth",)"
      R"("songLengthMs":215000,"gameformat":"rb3xbox",)"
      R"("difficulties":{"bass":3,"drums":4,"guitarghl":0,"real_keys":5},)"
      R"("albumArtUrl":"ORIGIN/img/a.jpg","downloadUrl":"https://drive.google.com/file/d/X/view",)"
      R"("openUrl":"https://drive.google.com/file/d/X/view","external":true,"fileName":"t.zip","sizeBytes":2048},)"
      R"({"fileId":"abc","title":"FT","artist":"","album":"","genre":"","year":"2004","charter":"U",)"
      R"("songLengthMs":0,"gameformat":"","difficulties":{},"albumArtUrl":"https://cdn/x.png",)"
      R"("downloadUrl":"/download_file/abc","openUrl":"https://site/page","external":false,"fileName":"",)"
      R"("sizeBytes":0},)"
      R"({"fileId":"7.5","title":"","artist":"","album":"","genre":"","year":"","charter":"","songLengthMs":0,)"
      R"("gameformat":"","difficulties":{},"albumArtUrl":"ORIGIN/img/b.png","downloadUrl":"",)"
      R"("openUrl":"","external":false,"fileName":"","sizeBytes":0}]})";
  // Relative album art is resolved against the server base: "/img/a.jpg" and "img/b.png" both
  // become base + "/img/…". 6 is the length of "ORIGIN".
  for (size_t at; (at = expected.find("ORIGIN")) != std::string::npos;) expected.replace(at, 6, site.server.base());
  EXPECT_EQ(app.ok("search_rhythmverse", R"({"query":"x","page":1})"), expected);
}

TEST(RhythmVerseSearch, TotalsAndMissingParts) {
  // total_filtered is used when it reads as an integer; otherwise total_available is used, so "x"
  // and 4.0 fall back while "-2" is accepted. Missing or non-object data gives 0, and a songs
  // value that is not an array gives no songs.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"data":{}})", R"({"total":0,"songs":[]})"},
      {R"({"data":null})", R"({"total":0,"songs":[]})"},
      {R"({"data":{"records":{"total_available":9},"songs":{}}})", R"({"total":9,"songs":[]})"},
      {R"({"data":{"records":{"total_filtered":"x","total_available":"-2"}}})", R"({"total":-2,"songs":[]})"},
      {R"({"data":{"records":{"total_filtered":4.0,"total_available":3}}})", R"({"total":3,"songs":[]})"},
  };
  for (const auto& [body, answer] : cases) {
    auto parsed = parse_rhythmverse_search(body, "https://o");
    ASSERT_TRUE(parsed.ok()) << body;
    EXPECT_EQ(rhythmverse_search_json(parsed.value()), answer) << body;
  }
}

TEST(RhythmVerseSearch, ErrorTexts) {
  test::ServiceApp app;
  const std::string args = R"({"query":"q","page":1,"instrument":null,"year":null,"genre":null})";
  // JSON that parses but has no data object is "Malformed". Text that does not parse is
  // "Unexpected", with the parser's message and byte offset. A body without end is cut off at 16
  // MiB.
  const std::pair<HttpTestReply, std::string> cases[] = {
      {HttpTestReply::text(R"({"status":"fail"})"), "Malformed RhythmVerse response"},
      {HttpTestReply::text(R"([{"data":{}}])"), "Malformed RhythmVerse response"},
      {HttpTestReply::text("<!DOCTYPE html>"), "Unexpected RhythmVerse response: Invalid value. (at byte 0)"},
      {HttpTestReply::text(R"({"data":{}} x)"),
       "Unexpected RhythmVerse response: The document root must not be followed by other values. (at byte 12)"},
      {HttpTestReply::endless("application/json"), "Unexpected RhythmVerse response: answer larger than 16 MiB"},
  };
  for (const auto& [reply, error] : cases) {
    // The same app is reused; each new Site resets the environment variable so the next call
    // reaches a fresh server.
    Site site(reply);
    EXPECT_EQ(app.error("search_rhythmverse", args), error);
  }
  {
    HttpTestReply down = HttpTestReply::text("down");
    down.status = 502;
    Site site(down);
    EXPECT_EQ(app.error("search_rhythmverse", args), "RhythmVerse search failed (HTTP 502)");
  }
  {
    // No server listens at this base, so the connection itself fails.
    ScopedEnv env("BREVANTA_RHYTHMVERSE", test::closed_port_base());
    EXPECT_TRUE(app.error("search_rhythmverse", args).starts_with("Could not reach RhythmVerse: "));
  }
  // An argument of the wrong type is rejected before any request is made.
  EXPECT_EQ(app.error("search_rhythmverse", R"({"query":"q","page":1,"year":5})"),
            "invalid args `year` for command `search_rhythmverse`: invalid value: integer `5`, expected a string");
}

TEST(RhythmVerseValues, LooseReadingRules) {
  struct Case {
    const char* json;
    std::optional<std::string> text;
    std::optional<int64_t> integer;
  };
  // loose_text gives non-empty strings unchanged and numbers as text, with an integral float such
  // as 2.0 written as "2". It gives nullopt for booleans, null, arrays and objects. loose_integer
  // accepts only JSON integers that fit int64, or strings made of one optional sign and digits
  // within int64. Floats, UINT64_MAX, "5.0", a leading space, "+-5" and a lone sign give nullopt.
  const Case cases[] = {
      {R"("")", std::nullopt, std::nullopt},
      {R"("x")", "x", std::nullopt},
      {"1999", "1999", 1999},
      {"-3", "-3", -3},
      {"1.5", "1.5", std::nullopt},
      {"2.0", "2", std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
      {"[1]", std::nullopt, std::nullopt},
      {R"({"a":1})", std::nullopt, std::nullopt},
      {"18446744073709551615", "18446744073709551615", std::nullopt},
      {"9223372036854775807", "9223372036854775807", INT64_MAX},
      {R"("+5")", "+5", 5},
      {R"("-5")", "-5", -5},
      {R"("+-5")", "+-5", std::nullopt},
      {R"("5.0")", "5.0", std::nullopt},
      {R"(" 5")", " 5", std::nullopt},
      {R"("99999999999999999999")", "99999999999999999999", std::nullopt},
      {R"("-9223372036854775808")", "-9223372036854775808", INT64_MIN},
      {R"("-")", "-", std::nullopt},
      {R"("+")", "+", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto v = doc(c.json);
    EXPECT_EQ(rv::loose_text(&v), c.text) << c.json;
    EXPECT_EQ(rv::loose_integer(&v), c.integer) << c.json;
  }
  EXPECT_EQ(rv::loose_text(nullptr), std::nullopt);
  // A repeated member: the last one counts.
  const auto object = doc(R"({"a":1,"a":2})");
  EXPECT_EQ(rv::loose_integer(rv::member(&object, "a")), 2);
}
