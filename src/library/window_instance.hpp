#pragma once
// One window per config folder. The first window holds an exclusive lock on
// a file in the folder and listens on a socket beside it; a later launch on
// the same folder finds the lock taken, asks the first window (through the
// socket) to come to the front and ends. Works without a D-Bus session bus,
// and the kernel drops the lock with the process however it ends.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace brevanta {

inline constexpr const char* kWindowLockFile = "window.lock";
inline constexpr const char* kWindowSocketFile = "window.socket";

// The first window's claim: kept for the life of the window.
class WindowInstance {
 public:
  WindowInstance(int lock_fd, int socket_fd) : lock_fd_(lock_fd), socket_fd_(socket_fd) {}
  WindowInstance(WindowInstance&& other) noexcept;
  WindowInstance& operator=(WindowInstance&&) = delete;
  WindowInstance(const WindowInstance&) = delete;
  ~WindowInstance();

  // Readable when a later launch is waiting; watch it in the event loop.
  int socket_fd() const { return socket_fd_; }
  // Answers one waiting launch without blocking; true when the window should
  // come to the front.
  bool answer_raise_request();

 private:
  int lock_fd_;
  int socket_fd_;
};

struct InstanceClaim {
  std::optional<WindowInstance> first;  // this launch is the window for the folder
  bool raised = false;                  // else: whether the open window answered
};

// Tries to become the folder's window; otherwise asks the open one to come to
// the front, waiting up to `patience` for it to answer (it may be starting).
Result<InstanceClaim> claim_window(const std::filesystem::path& config_dir,
                                   std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace brevanta
