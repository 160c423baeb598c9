/*
 * Checks that loading state deletes a leftover temporary file only when its name has the
 * ".NAME.tmp-PID-N" shape and its PID belongs to an ended process. A forked child that exits at
 * once supplies a PID known to have ended, and the test's own PID stands for a writer still
 * running.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/state_files.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;

TEST(StaleTempFiles, StartUpRemovesOnlyThoseOfEndedWriters) {
  test::TempDir dir;
  // The child is reaped before its PID is used, so that PID names a process that has ended.
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string dead = ".library.json.tmp-" + std::to_string(ended) + "-12345";
  const std::string alive = ".settings.json.tmp-" + std::to_string(::getpid()) + "-678";
  // Each kept name differs from the removed one in one way: a live PID, a non-numeric PID, no
  // leading dot, an extra number, or no state file name.
  const std::vector<std::string> kept = {
      alive, ".setlists.json.tmp-x-1", "library.json.tmp-" + std::to_string(ended) + "-1",
      ".downloads.json.tmp-" + std::to_string(ended) + "-1-2", ".tmp-" + std::to_string(ended) + "-1"};
  test::write_file(dir / dead, "[{\"id\":");
  for (const auto& name : kept) test::write_file(dir / name, "x");
  test::write_file(dir / kLibraryFile, "[]");

  (void)load_state(dir.path());

  EXPECT_FALSE(std::filesystem::exists(dir / dead));
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  // The real library file next to the stale one is left as it was.
  EXPECT_EQ(test::slurp(dir / kLibraryFile), "[]");
}
