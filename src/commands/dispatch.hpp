#pragma once
// One dispatcher for every transport (web view, --stdio, --invoke).
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/command.hpp"

namespace brevanta {

// Where work runs. Sync commands go to the window's (or main) thread one at a
// time; async ones each get a worker thread so a long download never keeps
// another command waiting.
class Runtime {
 public:
  using Task = std::function<void()>;
  explicit Runtime(std::function<void(Task)> post_to_main) : post_to_main_(std::move(post_to_main)) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void on_main(Task task) { post_to_main_(std::move(task)); }
  void spawn(Task task);
  // Blocks until every spawned task has ended.
  void wait_idle();

 private:
  std::function<void(Task)> post_to_main_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

using Reply = std::function<void(const Answer&)>;

// Looks the command up, runs it where it belongs and calls `reply` exactly
// once (from whichever thread ran it). `args_json` is the argument object.
void dispatch(Runtime& runtime, AppState& state, const EmitEvent& emit, std::string name, std::string args_json,
              Reply reply);

// Runs a command on the calling thread; used by the sync path and by tests.
Answer run_command(const Command& command, CommandContext& context, std::string_view args_json);

}  // namespace brevanta
