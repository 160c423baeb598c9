// Process entry: the window by default, or one of the headless modes.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/shell.hpp"
#include "commands/headless.hpp"
#include "library/startup.hpp"
#include "online/hosts.hpp"
#include "source_icons/refresh_icons.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: brevanta [OPTION]\n"
    "Manage a library of custom songs for guitar rhythm games.\n"
    "\n"
    "  (no option)                 open the window\n"
    "  --stdio                     answer JSON requests, one per line, without a window\n"
    "  --invoke NAME [ARGS_JSON]   run one command and print its answer\n"
    "  --automation                allow a WebDriver session to drive the window\n"
    "  --version                   print the version\n"
    "  --help                      print this help\n";

[[noreturn]] void fatal(const std::string& reason) {
  std::fprintf(stderr, "error while running brevanta: %s\n", reason.c_str());
  std::abort();
}

// Ends the process without running exit handlers or destructors: the icon
// refresh may still be working on its own thread, and tearing down what it
// uses (the state, the TLS library) under it could crash the exit.
[[noreturn]] void leave(int code) {
  std::cout.flush();
  std::fflush(stdout);
  std::_Exit(code);
}

std::unique_ptr<brevanta::AppState> setup() {
  auto state = brevanta::initialise_app_state(brevanta::current_config_env());
  if (!state) fatal(state.error());
  // In the background: start-up never waits for it, and an exit abandons it.
  brevanta::start_source_icon_refresh(state.value()->config_dir, brevanta::hosts_from_environment());
  return std::move(state.value());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool automation = false;
  if (!args.empty()) {
    const std::string& first = args[0];
    if (first == "--version") {
      std::cout << "brevanta " BREVANTA_VERSION "\n";
      return 0;
    }
    if (first == "--help" || first == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (first == "--stdio" && args.size() == 1) {
      auto state = setup();
      leave(brevanta::run_stdio(*state, std::cin, std::cout));
    }
    if (first == "--invoke" && (args.size() == 2 || args.size() == 3)) {
      auto state = setup();
      leave(brevanta::run_invoke(*state, args[1], args.size() == 3 ? args[2] : "{}", std::cout));
    }
    // WebDriver may add options of its own after ours; only ours matter.
    if (first == "--automation") {
      automation = true;
    } else {
      std::cerr << "brevanta: unknown option '" << first << "'\n" << kUsage;
      return 2;
    }
  }
  brevanta::ShellOptions options;
  options.automation = automation;
  auto status = brevanta::run_shell(argc, argv, options, setup);
  if (!status) fatal(status.error());
  // Background work is abandoned at exit, as closing the window promises.
  std::fflush(stdout);
  std::_Exit(0);
}
