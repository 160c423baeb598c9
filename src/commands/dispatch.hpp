#pragma once
// One dispatcher for every transport (web view, --stdio, --invoke).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/command.hpp"

namespace brevanta {

// Where work runs. Sync commands go to the window's (or main) thread one at a
// time; async ones go to a pool of workers started on demand. The pool is large
// enough that a few long downloads never keep another command waiting; past it,
// a bounded queue waits, and past that a command is refused rather than the
// process running out of threads.
class Runtime {
 public:
  using Task = std::function<void()>;
  static constexpr size_t kWorkers = 32;
  static constexpr size_t kQueued = 256;
  static constexpr std::string_view kBusy = "Too many commands are running; try again when some have finished";

  explicit Runtime(std::function<void(Task)> post_to_main, size_t workers = kWorkers, size_t queued = kQueued)
      : post_to_main_(std::move(post_to_main)), max_workers_(workers), max_queued_(queued) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Lets every accepted task finish, then ends the workers.
  ~Runtime();

  void on_main(Task task) { post_to_main_(std::move(task)); }
  // Accepts the task or refuses it with kBusy; a refused task never runs.
  Status spawn(Task task);
  // Blocks until every accepted task has ended.
  void wait_idle();

 private:
  void work();

  std::function<void(Task)> post_to_main_;
  const size_t max_workers_;
  const size_t max_queued_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Task> queue_;
  std::vector<std::thread> workers_;
  size_t waiting_workers_ = 0;
  size_t unfinished_ = 0;  // queued or running
  bool stopping_ = false;
};

using Reply = std::function<void(const Answer&)>;

// Looks the command up, runs it where it belongs and calls `reply` exactly
// once (from whichever thread ran it). `args_json` is the argument object.
void dispatch(Runtime& runtime, AppState& state, const EmitEvent& emit, std::string name, std::string args_json,
              Reply reply);

// The reply's "ok" and "result" or "error" members, written into an open
// object: one envelope for the web view and the headless modes.
void write_answer(json::Compact& w, const Answer& answer);

// Runs a command on the calling thread; used by the sync path and by tests.
Answer run_command(const Command& command, CommandContext& context, std::string_view args_json);

}  // namespace brevanta
