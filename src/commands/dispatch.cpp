/*
 * Routes each named command to the main thread or to a worker pool and turns every outcome into an
 * Answer. dispatch looks the command up and wraps argument parsing and the body into one job that
 * calls the reply. It posts that job through on_main for sync commands or through spawn for async
 * ones. The pool shares one mutex guarding the queue, the worker list and two counters:
 * unfinished_ counts tasks queued or running, and waiting_workers_ counts workers idle in wait.
 * run_command parses the argument text and catches exceptions, so a failing body becomes an error
 * answer.
 */
#include "commands/dispatch.hpp"

#include <exception>
#include <new>

namespace brevanta {

Runtime::~Runtime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

Status Runtime::spawn(Task task) {
  std::unique_lock lock(mutex_);
  // Example with the defaults 32 and 256: once 288 tasks are unfinished, the next one is refused
  // before it is queued.
  if (unfinished_ >= max_workers_ + max_queued_) return fail(std::string(kBusy));
  queue_.push_back(std::move(task));
  // Queued tasks beyond the waiting workers need a new one while there is room.
  if (queue_.size() > waiting_workers_ && workers_.size() < max_workers_) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::exception&) {  // no thread (std::system_error) or no memory for it
      // The task was queued but not yet counted, so popping it undoes the acceptance entirely.
      queue_.pop_back();
      return fail(std::string(kBusy));
    }
  }
  ++unfinished_;
  lock.unlock();
  wake_.notify_one();
  return {};
}

void Runtime::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ++waiting_workers_;
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      --waiting_workers_;
      // The queue can only be empty here after stopping, so workers keep draining it until it is
      // empty, which is how the destructor lets every accepted task finish.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task that throws must not end the process nor this worker.
    try {
      task();
    } catch (...) {
    }
    // Releases the job's captures before the count drops, so wait_idle never returns while a
    // finished job's captured state is still alive.
    task = nullptr;
    std::lock_guard lock(mutex_);
    if (--unfinished_ == 0) idle_.notify_all();
  }
}

void Runtime::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return unfinished_ == 0; });
}

void write_answer(json::Compact& w, const Answer& answer) {
  json::key(w, "ok");
  w.Bool(answer.ok());
  if (answer.ok()) {
    json::key(w, "result");
    w.RawValue(answer.value().data(), answer.value().size(), rapidjson::kObjectType);
  } else {
    json::key(w, "error");
    json::string(w, answer.error());
  }
}

namespace {

Answer run_body(const Command& command, CommandContext& context, std::string_view args_json) {
  json::Document args;
  if (args_json.empty()) {
    args.SetObject();
  } else if (auto parsed = json::read(args_json)) {
    args = std::move(parsed).value();
  } else {
    return fail("invalid args for command `" + std::string(command.name) + "`: not valid JSON: " + parsed.error());
  }
  // A literal null argument text counts as no arguments.
  if (args.IsNull()) args.SetObject();
  if (!args.IsObject()) {
    return fail("invalid args for command `" + std::string(command.name) + "`: " + Args::describe(args) +
                ", expected a map");
  }
  return command.body(context, Args(command.name, args));
}

}  // namespace

// One command's failure, running out of memory included, is that command's
// answer; it never takes the process down.
Answer run_command(const Command& command, CommandContext& context, std::string_view args_json) {
  try {
    return run_body(command, context, args_json);
  } catch (const std::bad_alloc&) {
    return fail("Not enough memory to finish `" + std::string(command.name) + "`");
  } catch (const std::exception& e) {
    return fail("`" + std::string(command.name) + "` failed: " + e.what());
  }
}

void dispatch(Runtime& runtime, AppState& state, const EmitEvent& emit, std::string name, std::string args_json,
              Reply reply) {
  const Command* command = find_command(name);
  if (!command) {
    reply(fail("Command " + name + " not found"));
    return;
  }
  auto job = [command, &state, &emit, args = std::move(args_json), reply] {
    CommandContext context{state, emit};
    reply(run_command(*command, context, args));
  };
  if (command->runs == Runs::Sync) {
    runtime.on_main(std::move(job));
  } else if (auto accepted = runtime.spawn(std::move(job)); !accepted) {
    reply(fail(accepted.error()));
  }
}

}  // namespace brevanta
