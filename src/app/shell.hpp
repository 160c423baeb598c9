#pragma once
#include <functional>
#include <memory>

#include "core/result.hpp"
#include "library/app_state.hpp"
#include "library/window_instance.hpp"

namespace brevanta {

struct ShellOptions {
  bool automation = false;
  // The config folder's window claim: later launches ask through it to raise the window.
  WindowInstance* instance = nullptr;
};

// Builds the window and its web view, runs `setup` before the page can send
// anything, and runs the event loop until the window closes.
Status run_shell(int argc, char** argv, const ShellOptions& options,
                 const std::function<std::unique_ptr<AppState>()>& setup);

}  // namespace brevanta
