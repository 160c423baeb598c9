#pragma once
// What the service tests share: an application state in a temporary config
// folder, commands run as the dispatcher runs them, events collected from any
// thread, and the BREVANTA_* overrides pointed at fake servers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatch.hpp"
#include "core/json.hpp"
#include "library/state_files.hpp"
#include "support/http_fake_server.hpp"
#include "support/temp_dir.hpp"

namespace brevanta::test {

// Sets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct Event {
  std::string name;
  std::string payload;
  bool operator==(const Event&) const = default;
};

struct ServiceApp {
  TempDir config;
  std::mutex events_mutex;
  std::vector<Event> events;
  EmitEvent emit = [this](std::string_view name, std::string payload) {
    std::lock_guard lock(events_mutex);
    events.push_back({std::string(name), std::move(payload)});
  };
  std::unique_ptr<AppState> state = make_app_state(config.path(), load_state(config.path()));

  Answer call(const std::string& name, const std::string& args) {
    CommandContext ctx{*state, emit};
    const Command* command = find_command(name);
    if (!command) return fail("no command " + name);
    return run_command(*command, ctx, args);
  }
  std::string ok(const std::string& name, const std::string& args) {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok()) << name << ": " << (a.ok() ? "" : a.error());
    return a.ok() ? a.value() : "";
  }
  std::string error(const std::string& name, const std::string& args) {
    auto a = call(name, args);
    EXPECT_FALSE(a.ok()) << name << " answered " << (a.ok() ? a.value() : "");
    return a.ok() ? "" : a.error();
  }
  std::vector<Event> events_copy() {
    std::lock_guard lock(events_mutex);
    return events;
  }
};

// A JSON string literal of `text`, for building argument objects.
inline std::string json_text(std::string_view text) {
  return json::compact([&](json::Compact& w) { json::string(w, text); });
}

// Nothing listens here: connections are refused at once.
inline std::string closed_port_base() { return "http://127.0.0.1:1"; }

}  // namespace brevanta::test
