#include "commands/dispatch.hpp"

#include <thread>

namespace brevanta {

void Runtime::spawn(Task task) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  std::thread([this, task = std::move(task)] {
    task();
    std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  }).detach();
}

void Runtime::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return running_ == 0; });
}

Answer run_command(const Command& command, CommandContext& context, std::string_view args_json) {
  json::Document args;
  if (args_json.empty()) {
    args.SetObject();
  } else if (auto parsed = json::parse(args_json)) {
    args = std::move(*parsed);
  } else {
    return fail("invalid args for command `" + std::string(command.name) + "`: not valid JSON");
  }
  if (args.IsNull()) args.SetObject();
  if (!args.IsObject()) {
    return fail("invalid args for command `" + std::string(command.name) + "`: " + Args::describe(args) +
                ", expected a map");
  }
  return command.body(context, Args(command.name, args));
}

void dispatch(Runtime& runtime, AppState& state, const EmitEvent& emit, std::string name, std::string args_json,
              Reply reply) {
  const Command* command = find_command(name);
  if (!command) {
    reply(fail("Command " + name + " not found"));
    return;
  }
  auto job = [command, &state, &emit, args = std::move(args_json), reply = std::move(reply)] {
    CommandContext context{state, emit};
    reply(run_command(*command, context, args));
  };
  if (command->runs == Runs::Sync) {
    runtime.on_main(std::move(job));
  } else {
    runtime.spawn(std::move(job));
  }
}

}  // namespace brevanta
