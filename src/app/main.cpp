// Process entry: the window by default, or one of the headless modes.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/shell.hpp"
#include "commands/headless.hpp"
#include "demo/demo_library.hpp"
#include "library/startup.hpp"
#include "library/window_instance.hpp"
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
    "  --demo                      open the window on a generated demo library, with\n"
    "                              settings of its own that are removed at exit\n"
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

std::unique_ptr<brevanta::AppState> setup(const brevanta::ConfigEnv& env) {
  auto state = brevanta::initialise_app_state(env);
  if (!state) fatal(state.error());
  // In the background: start-up never waits for it, and an exit abandons it.
  brevanta::start_source_icon_refresh(state.value()->config_dir, brevanta::hosts_from_environment());
  return std::move(state.value());
}

// The demo's folder: songs and config generated into a fresh private folder
// that the config lookup then resolves to, as XDG_CONFIG_HOME would.
std::filesystem::path start_demo(brevanta::ConfigEnv& env) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  auto root = brevanta::demo::create_demo_root(runtime ? std::optional<std::string>(runtime) : std::nullopt);
  if (!root) fatal(root.error());
  if (auto made = brevanta::demo::prepare_demo(root.value()); !made) {
    std::error_code ec;
    std::filesystem::remove_all(root.value(), ec);
    fatal(made.error());
  }
  std::cerr << "brevanta: demo library and settings in " << root.value().string()
            << " (removed when the window closes)\n";
  env.xdg_config_home = root.value().string();
  return root.value();
}

// One window per config folder: a later launch raises the open window and
// ends. A folder that cannot hold the lock (read-only, say) opens the window
// anyway; its saves will tell the user what is wrong.
std::optional<brevanta::WindowInstance> claim_or_leave(const brevanta::ConfigEnv& env) {
  auto dir = brevanta::resolve_config_dir(env);
  if (!dir) return std::nullopt;  // setup reports it
  auto claim = brevanta::claim_window(dir.value());
  if (!claim) {
    std::cerr << "brevanta: " << claim.error() << "; not checking for another window\n";
    return std::nullopt;
  }
  if (claim.value().first) return std::move(claim.value().first);
  if (claim.value().raised) {
    std::cerr << "brevanta: already open for " << dir.value().string() << "; brought its window to the front\n";
    leave(0);
  }
  std::cerr << "brevanta: another window is open for " << dir.value().string() << " but did not answer\n";
  leave(1);
}

gboolean quit_loop(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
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
      auto state = setup(brevanta::current_config_env());
      leave(brevanta::run_stdio(*state, std::cin, std::cout));
    }
    if (first == "--invoke" && (args.size() == 2 || args.size() == 3)) {
      auto state = setup(brevanta::current_config_env());
      leave(brevanta::run_invoke(*state, args[1], args.size() == 3 ? args[2] : "{}", std::cout));
    }
  }
  bool demo = false;
  for (const std::string& arg : args) {
    if (arg == "--automation") {
      automation = true;
    } else if (arg == "--demo") {
      demo = true;
    } else if (!automation) {
      std::cerr << "brevanta: unknown option '" << arg << "'\n" << kUsage;
      return 2;
    } else {
      break;  // WebDriver may add options of its own after ours; only ours matter.
    }
  }
  brevanta::ConfigEnv env = brevanta::current_config_env();
  std::optional<std::filesystem::path> demo_root;
  if (demo) demo_root = start_demo(env);
  auto instance = claim_or_leave(env);
  brevanta::ShellOptions options;
  options.automation = automation;
  options.instance = instance ? &*instance : nullptr;
  if (demo_root) {
    // Ctrl+C in the terminal closes the window the normal way, so the folder goes too.
    g_unix_signal_add(SIGINT, quit_loop, nullptr);
    g_unix_signal_add(SIGTERM, quit_loop, nullptr);
  }
  auto status = brevanta::run_shell(argc, argv, options, [&] { return setup(env); });
  if (!status) fatal(status.error());
  if (demo_root) {
    // Only the folder this run created; a failure leaves it for the system's clean-up.
    std::error_code ec;
    std::filesystem::remove_all(*demo_root, ec);
  }
  // Background work is abandoned at exit, as closing the window promises.
  std::fflush(stdout);
  std::_Exit(0);
}
