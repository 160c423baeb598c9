/*
 * Checks that the JSON reader and writer refuse nesting deeper than json::kMaxDepth levels, that
 * read and parse fail on the same inputs, and that brackets inside strings do not count toward the
 * limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/json.hpp"

using namespace brevanta;

namespace {

std::string nested(size_t depth, std::string_view inner = "1") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

}  // namespace

TEST(JsonDepth, DeeperThanTheLimitIsRefusedBeforeAnyWalk) {
  EXPECT_EQ(json::to_compact(json::read(nested(json::kMaxDepth)).value()), nested(json::kMaxDepth));
  // Error offsets are zero-based. In the object case the brace is level 1 and the six-byte prefix
  // puts level 2 at byte 6, so level 513 falls at byte 6 + 511 = 517.
  struct Case {
    std::string text, error;
  } cases[] = {
      {nested(json::kMaxDepth + 1), "nested more than 512 levels deep (at byte 512)"},
      {R"({"id":)" + nested(100'000) + "}", "nested more than 512 levels deep (at byte 517)"},
      {"[" + std::string(200'000, '{'), "nested more than 512 levels deep (at byte 512)"},
      {"[1,", "Invalid value. (at byte 3)"},
  };
  for (const auto& c : cases) {
    const auto read = json::read(c.text);
    ASSERT_FALSE(read.ok()) << c.text.substr(0, 40);
    EXPECT_EQ(read.error(), c.error);
    EXPECT_FALSE(json::parse(c.text));
  }
  // Brackets inside strings, escaped quotes included, are text.
  const std::string in_string = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
  EXPECT_TRUE(json::read(in_string).ok());
}

TEST(JsonDepth, RawTextIsWrittenThroughTheSameLimit) {
  // Raw text nested past the limit is not copied into the output; the writer puts null in its
  // place.
  const std::string written = json::compact([&](json::Compact& w) { json::raw_json(w, nested(200'000)); });
  EXPECT_EQ(written, "null");
}
