#include "library/window_instance.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "support/temp_dir.hpp"

using namespace brevanta;
using test::TempDir;

namespace {

// The open window's event loop: answers raise requests until told to stop.
struct OpenWindow {
  WindowInstance instance;
  std::atomic<int> raised{0};
  std::atomic<bool> stop{false};
  std::thread loop{[this] {
    while (!stop) {
      pollfd p{instance.socket_fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) > 0 && instance.answer_raise_request()) ++raised;
    }
  }};
  explicit OpenWindow(WindowInstance i) : instance(std::move(i)) {}
  ~OpenWindow() { stop_loop(); }
  // How many launches it raised for (the count follows the answer, so the loop ends first).
  int stop_loop() {
    stop = true;
    if (loop.joinable()) loop.join();
    return raised;
  }
};

}  // namespace

TEST(WindowInstance, ALaterLaunchOnTheSameFolderRaisesTheOpenWindow) {
  TempDir root;
  // Long enough that the socket's path does not fit in a socket address.
  const auto config = root / (std::string(120, 'c') + "/com.brevanta.app");
  auto first = claim_window(config);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first.value().first.has_value());
  auto window = std::make_unique<OpenWindow>(std::move(*first.value().first));

  auto second = claim_window(config);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_FALSE(second.value().first.has_value());
  EXPECT_TRUE(second.value().raised);
  EXPECT_EQ(window->stop_loop(), 1);

  // Another config folder has its own window.
  auto elsewhere = claim_window(root / "other");
  ASSERT_TRUE(elsewhere.ok());
  EXPECT_TRUE(elsewhere.value().first.has_value());

  // Once the window is gone, the next launch is the window (its socket is replaced).
  window.reset();
  auto again = claim_window(config);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again.value().first.has_value());
}

TEST(WindowInstance, AWindowThatNeverAnswersEndsTheWaitWithoutRaising) {
  TempDir root;
  auto first = claim_window(root.path());
  ASSERT_TRUE(first.ok() && first.value().first.has_value());
  auto second = claim_window(root.path(), std::chrono::milliseconds(300));
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second.value().first.has_value());
  EXPECT_FALSE(second.value().raised);
}

// A window that is closing holds its lock and socket a moment longer without
// answering; the next launch must become the window once they are gone.
TEST(WindowInstance, ALaunchWhileTheWindowClosesBecomesTheWindow) {
  TempDir root;
  auto closing = claim_window(root.path());
  ASSERT_TRUE(closing.ok() && closing.value().first.has_value());
  std::thread close_later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    closing.value().first.reset();
  });
  auto next = claim_window(root.path());
  close_later.join();
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_TRUE(next.value().first.has_value());
}
