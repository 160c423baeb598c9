/*
 * Checks decoding chosen by a text's leading bytes, UTF-8 repair, and the digest and base64
 * helpers against fixed expected outputs.
 */
#include <gtest/gtest.h>

#include "core/digest.hpp"
#include "core/text_decode.hpp"
#include "core/text_utf8.hpp"

using namespace brevanta;

TEST(TextDecode, EncodingsByTheirFirstBytes) {
  // Each case pairs input bytes with the expected UTF-8 result. Bytes that are not valid UTF-8 and
  // have no recognised prefix are read as Latin-1, while valid UTF-8 passes through unchanged.
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"Name", "Name"},
      {"\xEF\xBB\xBFName", "Name"},
      {"\xEF\xBB\xBF\xFFx", "\xEF\xBF\xBDx"},
      {std::string("\xFF\xFEN\0a\0", 6), "Na"},
      {std::string("\xFE\xFF\0N\0a", 6), "Na"},
      {std::string("\xFF\xFEN\0a", 5), "N"},                             // odd byte dropped
      {std::string("\xFF\xFE\x00\xD8N\0", 6), "\xEF\xBF\xBDN"},          // lone high surrogate
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // pair
      {"Caf\xE9", "Caf\xC3\xA9"},                                        // Latin-1
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_text(c.bytes), c.text) << c.text;
}

TEST(Utf8Repair, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(utf8_repair("ok"), "ok");
  EXPECT_EQ(utf8_repair("a\xFF"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8_repair("\xE2\x82"), "\xEF\xBF\xBD");  // truncated sequence: one replacement
  // Each byte of the encoded surrogate is replaced on its own, giving three replacement
  // characters, whereas the truncated sequence above yields only one.
  EXPECT_EQ(utf8_repair("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // encoded surrogate
}

TEST(Digest, KnownValues) {
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Feeding ChartHasher in two pieces must give the same digests as a single call over the joined
  // text.
  ChartHasher h;
  h.update("a");
  h.update("bc");
  std::string md5, sha1;
  h.finish(md5, sha1);
  EXPECT_EQ(md5, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(sha1, sha1_hex("abc"));
  // These cases cover all three padding lengths: none, one and two pad characters.
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
}
