#pragma once
// Real-world files kept beside the repository. A clone without them skips the
// tests that read them; CI (CI set) must have them, so there a missing one fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace brevanta::test {

inline bool shared_fixtures_required() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0' && std::string_view(ci) != "false";
}

}  // namespace brevanta::test

#define REQUIRE_SHARED_FIXTURE(path)                                                            \
  do {                                                                                          \
    if (!std::filesystem::exists(path)) {                                                       \
      if (::brevanta::test::shared_fixtures_required()) FAIL() << "missing fixture " << (path); \
      GTEST_SKIP() << "shared fixtures absent";                                                 \
    }                                                                                           \
  } while (0)
