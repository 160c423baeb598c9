#pragma once
#include <functional>
#include <memory>

#include "core/result.hpp"
#include "library/app_state.hpp"

namespace brevanta {

struct ShellOptions {
  bool automation = false;
};

// Builds the window and its web view, runs `setup` before the page can send
// anything, and runs the event loop until the window closes.
Status run_shell(int argc, char** argv, const ShellOptions& options,
                 const std::function<std::unique_ptr<AppState>()>& setup);

}  // namespace brevanta
