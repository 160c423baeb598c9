/*
 * Tests the command dispatcher and the hosts around it: argument decoding and its error texts, the
 * settings commands and their saved file, the line-based stdio and --invoke front ends in
 * run_stdio and run_invoke, and the Runtime that runs async commands on worker threads. Fixture
 * builds an AppState over a temporary config folder and calls commands by name the way the
 * dispatcher does. The Runtime tests build their own Runtime, passing a function that receives the
 * tasks meant for the main thread. Most checks compare exact error and JSON texts, so a change to
 * any message or to field order shows up here.
 */
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <new>
#include <sstream>
#include <stdexcept>

#include "commands/headless.hpp"
#include "library/state_files.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;
using test::slurp;
using test::TempDir;

namespace {

struct Fixture {
  TempDir dir;
  std::unique_ptr<AppState> state = make_app_state(dir.path(), load_state(dir.path()));
  EmitEvent emit = [](std::string_view, std::string) {};

  Answer call(const std::string& name, const std::string& args) {
    const Command* c = find_command(name);
    // Unknown names get the same "Command <name> not found" text the stdio host answers, so
    // ArgumentErrors can list a missing command alongside decoding failures.
    if (!c) return fail("Command " + name + " not found");
    CommandContext ctx{*state, emit};
    return run_command(*c, ctx, args);
  }
};

}  // namespace

// The texts tell a missing key apart from a key with a wrong type or value. Keys are
// case-sensitive, so "Volume" counts as missing, and a null where a sequence is required is a type
// error, not an absent key.
TEST(Commands, ArgumentErrors) {
  Fixture f;
  struct Case {
    std::string cmd, args, error;
  } cases[] = {
      {"set_library_paths", "{}", "command set_library_paths missing required key paths"},
      {"set_library_paths", R"({"paths":null})",
       "invalid args `paths` for command `set_library_paths`: invalid type: null, expected a sequence"},
      {"set_library_paths", R"({"paths":["/a",2]})",
       "invalid args `paths` for command `set_library_paths`: invalid value: integer `2`, expected a string"},
      {"set_download_path", R"({"path":7})",
       "invalid args `path` for command `set_download_path`: invalid value: integer `7`, expected a string"},
      {"set_preview_volume", R"({"volume":"1"})",
       "invalid args `volume` for command `set_preview_volume`: invalid type: string \"1\", expected f32"},
      {"set_preview_volume", R"({"Volume":1})", "command set_preview_volume missing required key volume"},
      {"get_everything", "{}", "Command get_everything not found"},
  };
  for (const auto& c : cases) {
    auto answer = f.call(c.cmd, c.args);
    ASSERT_FALSE(answer.ok()) << c.cmd << c.args;
    EXPECT_EQ(answer.error(), c.error);
  }
  // The failed call changed nothing and wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(f.dir / kSettingsFile));
}

TEST(Commands, AThrowingBodyAnswersAnErrorInsteadOfEndingTheProcess) {
  Fixture f;
  CommandContext ctx{*f.state, f.emit};
  // Both commands are built inline and run_command is called on them directly; bad_alloc becomes a
  // message about memory that names the command, and any other exception becomes "`name` failed: "
  // plus its what() text.
  const Command hungry{"hungry", Runs::Async, [](CommandContext&, const Args&) -> Answer { throw std::bad_alloc(); }};
  const Command broken{"broken", Runs::Sync, [](CommandContext&, const Args&) -> Answer {
                         throw std::length_error("basic_string::_M_create");
                       }};
  EXPECT_EQ(run_command(hungry, ctx, "{}").error(), "Not enough memory to finish `hungry`");
  EXPECT_EQ(run_command(broken, ctx, "{}").error(), "`broken` failed: basic_string::_M_create");
}

// Args reads from a parsed document. u32 refuses negatives, fractions and 4294967296, one past the
// u32 range, which u64 accepts. text_or_null gives no value for null and for an absent key alike
// but refuses a number.
TEST(Commands, UnsignedArgumentsRejectNegativesAndFractions) {
  json::Document d;
  d.Parse(R"({"a":-1,"b":1.5,"c":4294967296,"d":7,"e":null})");
  Args args("search_chorus", d);
  EXPECT_EQ(args.u32("a").error(),
            "invalid args `a` for command `search_chorus`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(args.u32("b").error(),
            "invalid args `b` for command `search_chorus`: invalid type: floating point `1.5`, expected u32");
  EXPECT_FALSE(args.u32("c").ok());
  EXPECT_EQ(args.u64("c").value(), 4294967296u);
  EXPECT_EQ(args.u32("d").value(), 7u);
  EXPECT_FALSE(args.text_or_null("e").value().has_value());
  EXPECT_FALSE(args.text_or_null("absent").value().has_value());
  EXPECT_FALSE(args.text_or_null("d").ok());
}

// get_settings ignores extra keys, and each setter answers the whole settings. set_preview_volume
// clamps into 0..1, so 1.7 gives 1.0 and -0.2 gives 0.0. Duplicate library paths are kept as sent,
// and an empty download path is stored as null.
TEST(Commands, SettingsCommands) {
  Fixture f;
  EXPECT_EQ(f.call("get_settings", R"({"extra":1})").value(),
            R"({"libraryPaths":[],"downloadPath":null,"previewVolume":1.0})");
  EXPECT_EQ(f.call("set_preview_volume", R"({"volume":1.7})").value(),
            R"({"libraryPaths":[],"downloadPath":null,"previewVolume":1.0})");
  EXPECT_EQ(f.call("set_preview_volume", R"({"volume":-0.2})").value(),
            R"({"libraryPaths":[],"downloadPath":null,"previewVolume":0.0})");
  EXPECT_EQ(f.call("set_preview_volume", R"({"volume":0.35})").value(),
            R"({"libraryPaths":[],"downloadPath":null,"previewVolume":0.35})");
  EXPECT_EQ(f.call("set_library_paths", R"({"paths":["/a","/a"]})").value(),
            R"({"libraryPaths":["/a","/a"],"downloadPath":null,"previewVolume":0.35})");
  EXPECT_EQ(f.call("set_download_path", R"({"path":"/a"})").value(),
            R"({"libraryPaths":["/a","/a"],"downloadPath":"/a","previewVolume":0.35})");
  EXPECT_EQ(f.call("set_download_path", R"({"path":""})").value(),
            R"({"libraryPaths":["/a","/a"],"downloadPath":null,"previewVolume":0.35})");
  // The file is pretty-printed with two-space indents and has no trailing newline.
  EXPECT_EQ(slurp(f.dir / kSettingsFile),
            "{\n  \"libraryPaths\": [\n    \"/a\",\n    \"/a\"\n  ],\n  \"downloadPath\": null,\n"
            "  \"previewVolume\": 0.35\n}");
}

TEST(Commands, FailedWriteKeepsTheChangeInMemory) {
  Fixture f;
  // Removing the config folder makes the save fail.
  std::filesystem::remove_all(f.dir.path());  // the config folder is gone
  auto answer = f.call("set_preview_volume", R"({"volume":0.5})");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "No such file or directory (os error 2)");
  // The volume is already changed in memory although the save failed; the change is not rolled
  // back.
  EXPECT_EQ(f.call("get_settings", "{}").value(), R"({"libraryPaths":[],"downloadPath":null,"previewVolume":0.5})");
}

// Each input line gets one output line, except the blank line, which is skipped. Any id, even an
// object, is echoed back. A line refused as malformed answers with id null even when it carried an
// id, as the line with id 4 and array args shows; args must be an object, and a top-level array is
// refused.
TEST(Headless, StdioAnswersEachLineAndReportsMalformedOnes) {
  Fixture f;
  std::istringstream in(
      "{\"id\":1,\"cmd\":\"get_settings\"}\n"
      "\n"
      "not json\n"
      "{\"id\":{\"k\":[2]},\"cmd\":\"set_preview_volume\",\"args\":{\"volume\":0.25}}\n"
      "{\"id\":\"x\",\"cmd\":\"nope\",\"args\":{}}\n"
      "{\"id\":4,\"cmd\":\"get_settings\",\"args\":[]}\n"
      "[5]\n");
  std::ostringstream out;
  EXPECT_EQ(run_stdio(*f.state, in, out), 0);
  EXPECT_EQ(out.str(),
            "{\"id\":1,\"ok\":true,\"result\":{\"libraryPaths\":[],\"downloadPath\":null,\"previewVolume\":1.0}}\n"
            "{\"id\":null,\"ok\":false,\"error\":\"malformed request: Invalid value. (at byte 1)\"}\n"
            "{\"id\":{\"k\":[2]},\"ok\":true,\"result\":{\"libraryPaths\":[],\"downloadPath\":null,"
            "\"previewVolume\":0.25}}\n"
            "{\"id\":\"x\",\"ok\":false,\"error\":\"Command nope not found\"}\n"
            "{\"id\":null,\"ok\":false,\"error\":\"malformed request: `args` must be an object\"}\n"
            "{\"id\":null,\"ok\":false,\"error\":\"malformed request: expected one JSON object per line\"}\n");
}

TEST(Headless, DeeplyNestedLinesAreRefusedAndTheSessionGoesOn) {
  Fixture f;
  // 100000 levels of brackets would be far too deep for any reader that recursed once per level.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  std::istringstream in("{\"id\":" + deep + ",\"cmd\":\"get_settings\"}\n" +
                        "{\"id\":1,\"cmd\":\"set_preview_volume\",\"args\":{\"volume\":0.5,\"x\":" + deep + "}}\n" +
                        "{\"id\":2,\"cmd\":\"get_settings\"}\n");
  std::ostringstream out;
  EXPECT_EQ(run_stdio(*f.state, in, out), 0);
  // Levels are counted by containers. On the first line the brackets start at byte 6 after the
  // outer object, so the bracket at byte 517 is level 513, the first past the limit. On the second
  // line the outer object and args are levels 1 and 2, the brackets start at byte 60, and level
  // 513 falls on byte 570. The third line shows the session goes on.
  EXPECT_EQ(out.str(),
            "{\"id\":null,\"ok\":false,\"error\":\"malformed request: nested more than 512 levels deep (at byte "
            "517)\"}\n"
            "{\"id\":null,\"ok\":false,\"error\":\"malformed request: nested more than 512 levels deep (at byte "
            "570)\"}\n"
            "{\"id\":2,\"ok\":true,\"result\":{\"libraryPaths\":[],\"downloadPath\":null,\"previewVolume\":1.0}}\n");
  // --invoke arguments go through the same reader.
  std::ostringstream invoked;
  // The same depth refusal makes --invoke exit with 1.
  EXPECT_EQ(run_invoke(*f.state, "set_preview_volume", "{\"x\":" + deep + "}", invoked), 1);
  EXPECT_NE(invoked.str().find("nested more than 512 levels deep"), std::string::npos) << invoked.str().substr(0, 200);
}

TEST(Headless, CommandNamesMatchWhole) {
  Fixture f;
  std::istringstream in(R"({"id":1,"cmd":"get_settings\u0000x"})"
                        "\n"
                        R"({"id":2,"cmd":"get_settings "})"
                        "\n");
  std::ostringstream out;
  EXPECT_EQ(run_stdio(*f.state, in, out), 0);
  EXPECT_EQ(out.str(),
            "{\"id\":1,\"ok\":false,\"error\":\"Command get_settings\\u0000x not found\"}\n"
            "{\"id\":2,\"ok\":false,\"error\":\"Command get_settings  not found\"}\n");
}

namespace {

// An output stream on a pipe whose reader has gone.
class PipeOut : public std::streambuf {
 public:
  // The read end is closed at once, so every later write to the pipe fails with EPIPE, or raises
  // SIGPIPE unless that signal is ignored or blocked.
  PipeOut() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    ::close(fds[0]);
    fd_ = fds[1];
  }
  ~PipeOut() override { ::close(fd_); }

 private:
  // A failed single-character write returns EOF, which the ostream turns into badbit.
  int overflow(int c) override {
    const char ch = static_cast<char>(c);
    return c == EOF || ::write(fd_, &ch, 1) == 1 ? c : EOF;
  }
  // A failed write reports 0 characters, so the stream sees a short write and fails.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const ssize_t written = ::write(fd_, s, static_cast<size_t>(n));
    return written < 0 ? 0 : written;
  }
  int fd_ = -1;
};

}  // namespace

TEST(Headless, AClientThatStopsReadingEndsTheSessionNotTheProcess) {
  Fixture f;
  PipeOut pipe;
  std::ostream out(&pipe);
  std::istringstream in(
      "{\"id\":1,\"cmd\":\"get_settings\"}\n"
      "{\"id\":2,\"cmd\":\"get_settings\"}\n");
  // The first answer cannot be written, so run_stdio returns 1 instead of the 0 of a finished
  // session.
  EXPECT_EQ(run_stdio(*f.state, in, out), 1);
  // Reading stopped at the first answer that could not be written.
  std::string rest;
  ASSERT_TRUE(std::getline(in, rest));
  EXPECT_EQ(rest, "{\"id\":2,\"cmd\":\"get_settings\"}");
  std::ostream invoked(&pipe);
  // A fresh ostream on the same dead pipe makes run_invoke fail in the same way.
  EXPECT_EQ(run_invoke(*f.state, "get_settings", "{}", invoked), 1);
}

// run_invoke exits with 0 when the command succeeds and with 1 when it fails, writing the error
// answer as JSON.
TEST(Headless, InvokeExitCodes) {
  Fixture f;
  std::ostringstream out;
  EXPECT_EQ(run_invoke(*f.state, "get_settings", "{}", out), 0);
  EXPECT_EQ(run_invoke(*f.state, "set_library_paths", "{}", out), 1);
  EXPECT_NE(out.str().find("\"error\":\"command set_library_paths missing required key paths\""), std::string::npos);
}

TEST(Runtime, AsyncTasksRunConcurrentlyAndAreAwaited) {
  std::vector<Runtime::Task> main_queue;
  // Tasks posted for the main thread are only queued here and never run.
  Runtime rt([&](Runtime::Task t) { main_queue.push_back(std::move(t)); });
  std::atomic<int> inside{0}, peak{0}, done{0};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(rt.spawn([&] {
                    // Each task counts how many are inside at once; the compare-exchange loop
                    // raises peak only while this task's count is higher and retries when another
                    // task changed peak first.
                    int now = ++inside;
                    int p = peak.load();
                    while (now > p && !peak.compare_exchange_weak(p, now)) {
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    --inside;
                    ++done;
                  }).ok());
  }
  rt.wait_idle();
  EXPECT_EQ(done, 4);
  // Four tasks that sleep 50 ms each reach a peak above 1 only if at least two overlapped.
  EXPECT_GT(peak, 1);
}

TEST(Runtime, PastItsWorkersAndQueueTasksAreRefusedNotRun) {
  // The 2 and 3 given here allow five tasks in flight, as accepted == 5 checks. All five block on
  // the gate, so spawns six to eight are refused with kBusy and never run later.
  Runtime rt([](Runtime::Task t) { t(); }, 2, 3);
  std::mutex gate_mutex;
  std::condition_variable gate_cv;
  bool open = false;
  std::atomic<int> ran{0};
  auto blocked = [&] {
    std::unique_lock lock(gate_mutex);
    gate_cv.wait(lock, [&] { return open; });
    ++ran;
  };
  int accepted = 0;
  for (int i = 0; i < 8; ++i) {
    auto answer = rt.spawn(blocked);
    if (answer.ok()) {
      ++accepted;
    } else {
      EXPECT_EQ(answer.error(), Runtime::kBusy);
    }
  }
  EXPECT_EQ(accepted, 5);
  {
    std::lock_guard lock(gate_mutex);
    open = true;
  }
  // Opening the gate under the mutex and then notifying lets every blocked task see open == true.
  gate_cv.notify_all();
  rt.wait_idle();
  EXPECT_EQ(ran, 5);
  // Room again once they ended; a task that throws does not take its worker down.
  ASSERT_TRUE(rt.spawn([] { throw std::runtime_error("boom"); }).ok());
  ASSERT_TRUE(rt.spawn([&] { ++ran; }).ok());
  rt.wait_idle();
  EXPECT_EQ(ran, 6);
}

TEST(Runtime, ManyAsyncCommandsAtOnceAreAllAnswered) {
  Fixture f;
  std::atomic<int> answered{0}, refused{0};
  {
    // Each task meant for the main thread runs at once, wherever it is posted.
    Runtime rt([](Runtime::Task t) { t(); });
    // 2000 dispatches may arrive faster than the workers drain them, so some can be refused; each
    // callback counts once either way, and the total must equal the number of calls.
    for (int i = 0; i < 2000; ++i) {
      dispatch(rt, *f.state, f.emit, "get_preview_audio", R"({"path":"/nonexistent","previewStartMs":0})",
               [&](const Answer& a) {
                 if (!a.ok()) {
                   EXPECT_EQ(a.error(), Runtime::kBusy);
                   ++refused;
                 }
                 ++answered;
               });
    }
    // The block ends rt before the totals are read.
    rt.wait_idle();
  }
  EXPECT_EQ(answered, 2000);
  // A runtime with no room answers every async command with the refusal.
  Runtime none([](Runtime::Task t) { t(); }, 0, 0);
  std::string error;
  dispatch(none, *f.state, f.emit, "scan_library", "{}", [&](const Answer& a) { error = a.error(); });
  EXPECT_EQ(error, Runtime::kBusy);
}
