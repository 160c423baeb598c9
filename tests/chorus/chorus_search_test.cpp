/*
 * Tests the search_chorus command and its parser against a FakeHttpServer set up as the search API
 * through BREVANTA_CHORUS_API. Arguments become a fixed-shape JSON POST body to /search. The
 * answer may be an object or a two-element array. parse_chorus_search types it strictly, and
 * chorus_search_json writes it back with every chart field in a fixed order. Error texts are
 * checked for an unreachable service, HTTP errors, and oversized, malformed or cut answers. Bad
 * arguments must fail before any request.
 */
#include <gtest/gtest.h>

#include "chorus/chorus_chart.hpp"
#include "chorus/service_app.hpp"

using namespace brevanta;
using test::FakeHttpServer;
using test::HttpTestReply;
using test::HttpTestRequest;
using test::ScopedEnv;

namespace {

// The fields after md5 and chartId, in output order, for a chart that gives none of them. All are
// null except hasVideoBackground, which defaults to false.
constexpr const char* kAllNull =
    R"("name":null,"artist":null,"album":null,"genre":null,"year":null,"charter":null,"song_length":null,)"
    R"("albumArtMd5":null,"hasVideoBackground":false,"pro_drums":null,"five_lane_drums":null,)"
    R"("diff_guitar":null,"diff_guitar_coop":null,"diff_rhythm":null,"diff_bass":null,"diff_drums":null,)"
    R"("diff_drums_real":null,"diff_keys":null,"diff_guitarghl":null,"diff_guitar_coop_ghl":null,)"
    R"("diff_rhythm_ghl":null,"diff_bassghl":null,"diff_vocals":null)";

// Answers every /search request with the one fixed reply. env is declared after server, so the
// base URL exists when env is built.
struct SearchService {
  FakeHttpServer server;
  ScopedEnv env{"BREVANTA_CHORUS_API", server.base()};
  explicit SearchService(HttpTestReply reply) {
    server.on("/search", [reply](const HttpTestRequest&) { return reply; });
  }
};

}  // namespace

TEST(ChorusSearch, RequestBodyMemberByMember) {
  SearchService service(HttpTestReply::text(R"({"data":[],"found":0})", "application/json"));
  test::ServiceApp app;
  // The body tail, the same for every query since these members do not depend on the arguments.
  const std::string fixed = R"("difficulty":null,"drumType":null,"drumsReviewed":true,"sort":null,"source":"bridge"})";
  const std::pair<const char*, std::string> cases[] = {
      {R"({"query":"  Through the Fire ","page":0,"instrument":""})",
       R"({"search":"Through the Fire","per_page":25,"page":1,"instrument":null,)" + fixed},
      {"{\"query\":\" \\u00a0\\t\",\"page\":3,\"instrument\":\"guitarghl\"}",
       R"({"search":"*","per_page":25,"page":3,"instrument":"guitarghl",)" + fixed},
      {R"({"query":"x","page":2})", R"({"search":"x","per_page":25,"page":2,"instrument":null,)" + fixed},
  };
  // The query is trimmed, and one made only of whitespace, including the no-break space and tab,
  // becomes *. Page 0 is sent as 1, and an empty or absent instrument becomes null. per_page is 25
  // in every case.
  for (const auto& [args, body] : cases) app.ok("search_chorus", args);
  const auto requests = service.server.requests();
  // One POST per call, in call order, so requests line up with cases.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < requests.size(); ++i) {
    const HttpTestRequest& r = requests[i];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/search");
    EXPECT_EQ(r.body, cases[i].second);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "*/*");
    EXPECT_EQ(r.header("User-Agent"), std::nullopt);
  }
}

TEST(ChorusSearch, AnswerPassesChartsThroughWithEveryField) {
  SearchService service(HttpTestReply::text(
      R"({"found":1234,"extra":{"x":1},"data":[)"
      R"({"md5":"abc","chartId":7,"name":"Song","artist":null,"song_length":215000,"hasVideoBackground":true,)"
      R"("pro_drums":false,"diff_guitar":-1,"diff_vocals":6,"notesData":{"a":[1,2]},"year":"1999"},)"
      R"({}]})",
      "application/json"));
  test::ServiceApp app;
  // Unknown members, the top-level extra and the chart's notesData, are dropped. Missing fields
  // come out null, year stays the string given, and an empty chart gets md5 "" and chartId 0.
  EXPECT_EQ(app.ok("search_chorus", R"({"query":"song","page":1,"instrument":null})"),
            R"({"found":1234,"data":[)"
            R"({"md5":"abc","chartId":7,"name":"Song","artist":null,"album":null,"genre":null,"year":"1999",)"
            R"("charter":null,"song_length":215000,"albumArtMd5":null,"hasVideoBackground":true,"pro_drums":false,)"
            R"("five_lane_drums":null,"diff_guitar":-1,"diff_guitar_coop":null,"diff_rhythm":null,"diff_bass":null,)"
            R"("diff_drums":null,"diff_drums_real":null,"diff_keys":null,"diff_guitarghl":null,)"
            R"("diff_guitar_coop_ghl":null,"diff_rhythm_ghl":null,"diff_bassghl":null,"diff_vocals":6},)"
            R"({"md5":"","chartId":0,)" +
                std::string(kAllNull) + "}]}");
}

TEST(ChorusSearch, BothResponseFormsAndTheirDefaults) {
  // The object form holds found and data; the array form is [data, found]. Either part missing
  // from the object defaults to 0 or an empty list. Only the start of each output is compared.
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", R"({"found":0,"data":[]})"},
      {R"({"found":5})", R"({"found":5,"data":[]})"},
      {R"({"data":[{"md5":"m"}]})", R"({"found":0,"data":[{"md5":"m","chartId":0,)"},
      {R"([[{"md5":"m"}],9])", R"({"found":9,"data":[{"md5":"m","chartId":0,)"},
      {R"([[],0])", R"({"found":0,"data":[]})"},
  };
  for (const auto& [body, prefix] : cases) {
    auto parsed = parse_chorus_search(body);
    ASSERT_TRUE(parsed.ok()) << body << ": " << parsed.error();
    EXPECT_TRUE(chorus_search_json(parsed.value()).starts_with(prefix)) << body;
  }
}

TEST(ChorusSearch, StrictTypingMakesTheAnswerUnreadable) {
  // Integers must be written as integers, so 1000.5 and 1e3 both fail. Duplicate keys fail in a
  // chart and at the top level. Errors name the chart by its index in data.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"data":[{"song_length":1000.5}]})", "chart 0: field `song_length` is not an unsigned integer or null"},
      {R"({"data":[{"song_length":1e3}]})", "chart 0: field `song_length` is not an unsigned integer or null"},
      {R"({"data":[{"md5":"a"},{"md5":"b","md5":"c"}]})", "chart 1: duplicate field `md5`"},
      {R"({"data":[{"md5":null}]})", "chart 0: field `md5` is not a string"},
      {R"({"data":[{"chartId":-1}]})", "chart 0: field `chartId` is not an unsigned integer"},
      {R"({"data":[{"hasVideoBackground":null}]})", "chart 0: field `hasVideoBackground` is not a boolean"},
      {R"({"data":[{"diff_drums":2147483648}]})", "chart 0: field `diff_drums` is not a 32-bit integer or null"},
      {R"({"data":[{"name":7}]})", "chart 0: field `name` is not a string or null"},
      {R"({"data":[{"five_lane_drums":"yes"}]})", "chart 0: field `five_lane_drums` is not a boolean or null"},
      {R"({"data":[5]})", "chart 0 is not an object"},
      {R"({"data":null})", "`data` is not an array"},
      {R"({"found":-3})", "`found` is not an unsigned integer"},
      {R"({"found":1,"found":2})", "duplicate field `found`"},
      {R"([[],1,2])", "expected an array of two elements, found 3"},
      {R"("text")", "expected an object or an array"},
  };
  for (const auto& [body, error] : cases) {
    auto parsed = parse_chorus_search(body);
    ASSERT_FALSE(parsed.ok()) << body;
    EXPECT_EQ(parsed.error(), error) << body;
  }
  // Tiers at the ends of the 32-bit range are fine.
  auto edge = parse_chorus_search(R"({"data":[{"diff_bass":-2147483648,"diff_keys":2147483647}]})");
  ASSERT_TRUE(edge.ok());
  // difficulties follows the order of the diff_ fields, so bass is 3 and keys is 6.
  EXPECT_EQ(edge.value().data[0].difficulties[3], INT32_MIN);
  EXPECT_EQ(edge.value().data[0].difficulties[6], INT32_MAX);
}

TEST(ChorusSearch, ErrorTexts) {
  test::ServiceApp app;
  const std::string args = R"({"query":"q","page":1,"instrument":null})";
  {
    ScopedEnv env("BREVANTA_CHORUS_API", test::closed_port_base());
    // A connection failure keeps its own reason after the fixed prefix.
    EXPECT_TRUE(app.error("search_chorus", args).starts_with("Could not reach Chorus Encore: "));
  }
  {
    HttpTestReply reply = HttpTestReply::text("busy");
    reply.status = 503;
    SearchService service(reply);
    EXPECT_EQ(app.error("search_chorus", args), "Chorus Encore search failed (HTTP 503)");
  }
  {
    SearchService service(HttpTestReply::endless("application/json"));
    // An answer that never ends is rejected once it passes 16 MiB.
    EXPECT_EQ(app.error("search_chorus", args), "Unexpected response from Chorus Encore: answer larger than 16 MiB");
  }
  {
    SearchService service(HttpTestReply::text("<html>maintenance</html>", "text/html"));
    // The JSON parser's own message, with its byte position, follows the prefix.
    EXPECT_EQ(app.error("search_chorus", args), "Unexpected response from Chorus Encore: Invalid value. (at byte 0)");
  }
  {
    SearchService service(HttpTestReply::text(R"({"data":[{"song_length":1.5}]})"));
    EXPECT_EQ(
        app.error("search_chorus", args),
        "Unexpected response from Chorus Encore: chart 0: field `song_length` is not an unsigned integer or null");
  }
  {
    HttpTestReply cut = HttpTestReply::text(R"({"data":[],"found":0})");
    // The body is cut after 5 bytes, so the JSON is incomplete.
    cut.cut_after = 5;
    SearchService service(cut);
    EXPECT_TRUE(app.error("search_chorus", args).starts_with("Unexpected response from Chorus Encore: "));
  }
  {
    // Argument errors come before any request.
    SearchService service(HttpTestReply::text("{}"));
    // page must fit an unsigned 32-bit number, and -1 is rejected while the arguments are decoded.
    EXPECT_EQ(app.error("search_chorus", R"({"query":"q","page":-1,"instrument":null})"),
              "invalid args `page` for command `search_chorus`: invalid value: integer `-1`, expected u32");
    EXPECT_EQ(app.error("search_chorus", R"({"page":1})"), "command search_chorus missing required key query");
    // Neither bad call reached the server.
    EXPECT_TRUE(service.server.requests().empty());
  }
}
