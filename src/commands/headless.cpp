/*
 * Runs commands without a window. run_stdio reads one JSON request per line, checks its shape and
 * passes the id, command name and args to a Session, which dispatches through its own Runtime
 * whose main-thread hook runs sync tasks inline. Replies and events from any thread go through one
 * LineOut, which writes whole flushed lines under a mutex and stops for good after the first
 * failed write. Both entry points ignore SIGPIPE first and wait for all accepted work before
 * returning; run_invoke also tracks in all_ok whether any reply failed.
 */
#include "commands/headless.hpp"

#include <atomic>
#include <csignal>
#include <istream>
#include <mutex>
#include <ostream>

#include "commands/dispatch.hpp"

namespace brevanta {
namespace {

// Whole lines only, so concurrent writers never interleave. Once a write
// fails (the reader went away) the output stays closed.
class LineOut {
 public:
  explicit LineOut(std::ostream& out) : out_(out) {}
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    out_ << line << '\n';
    out_.flush();
    if (!out_) closed_ = true;
  }
  bool closed() const { return closed_; }

 private:
  std::mutex mutex_;
  std::ostream& out_;
  std::atomic<bool> closed_{false};
};

// A client that stops reading must not kill the process mid-download with
// SIGPIPE: the write fails instead, and the session ends once running work has.
void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

std::string response_line(const std::string& id_json, const Answer& answer) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "id");
    // The id is written back as the raw JSON text it arrived as, so a number stays a number and a
    // string stays quoted.
    w.RawValue(id_json.data(), id_json.size(), rapidjson::kObjectType);
    write_answer(w, answer);
    w.EndObject();
  });
}

std::string event_line(std::string_view name, const std::string& payload) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "event");
    json::string(w, name);
    json::key(w, "payload");
    w.RawValue(payload.data(), payload.size(), rapidjson::kObjectType);
    w.EndObject();
  });
}

struct Session {
  explicit Session(std::ostream& o) : out(o) {}
  // Declared before runtime so it is destroyed after it: the runtime's destructor joins workers
  // that may still write replies.
  LineOut out;
  // Sync commands run right here, on the thread that reads the requests.
  Runtime runtime{[](Runtime::Task task) { task(); }};
  EmitEvent emit = [this](std::string_view name, std::string payload) { out.write(event_line(name, payload)); };
  std::atomic<bool> all_ok{true};

  void request(AppState& state, std::string id_json, std::string command, std::string args_json) {
    dispatch(runtime, state, emit, std::move(command), std::move(args_json),
             [this, id = std::move(id_json)](const Answer& answer) {
               if (!answer.ok()) all_ok = false;
               out.write(response_line(id, answer));
             });
  }
};

}  // namespace

int run_stdio(AppState& state, std::istream& in, std::ostream& out) {
  ignore_broken_pipes();
  Session session(out);
  std::string line;
  while (!session.out.closed() && std::getline(in, line)) {
    // Blank lines, such as a stray carriage return or spaces, get no reply at all.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto read = json::read(line);
    const json::Document* doc = read ? &read.value() : nullptr;
    std::string error;
    if (!doc) {
      error = "malformed request: " + read.error();
    } else if (!doc->IsObject()) {
      error = "malformed request: expected one JSON object per line";
    } else if (auto cmd = doc->FindMember("cmd"); cmd == doc->MemberEnd() || !cmd->value.IsString()) {
      error = "malformed request: `cmd` must be a string";
    } else if (auto args = doc->FindMember("args"); args != doc->MemberEnd() && !args->value.IsObject()) {
      error = "malformed request: `args` must be an object";
    }
    if (!error.empty()) {
      // A malformed line has no id that can be relied on, so its error reply carries id null and
      // reading goes on.
      session.out.write(response_line("null", fail(error)));
      continue;
    }
    const auto id = doc->FindMember("id");
    const auto& cmd = doc->FindMember("cmd")->value;
    const auto args = doc->FindMember("args");
    // The whole name, bytes after a NUL included: it must match a command exactly.
    session.request(state, id == doc->MemberEnd() ? "null" : json::to_compact(id->value),
                    std::string(cmd.GetString(), cmd.GetStringLength()),
                    args == doc->MemberEnd() ? "{}" : json::to_compact(args->value));
  }
  session.runtime.wait_idle();
  // Failed commands do not change the exit code here; only a closed output does.
  return session.out.closed() ? 1 : 0;
}

int run_invoke(AppState& state, const std::string& command, const std::string& args_json, std::ostream& out) {
  ignore_broken_pipes();
  Session session(out);
  session.request(state, "null", command, args_json.empty() ? "{}" : args_json);
  session.runtime.wait_idle();
  // Example: one failing command with open output gives 1, and so does a successful one whose
  // reply could not be written.
  return session.all_ok && !session.out.closed() ? 0 : 1;
}

}  // namespace brevanta
