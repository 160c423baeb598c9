#pragma once
// The app without a window: JSON lines in, JSON lines out. Used by tests and
// scripts.
#include <iosfwd>
#include <string>

#include "library/app_state.hpp"

namespace brevanta {

// One request per input line; answers and events one per output line. At the
// end of input, or once the output is closed, waits for running commands, then
// returns 0 (1 when the output was closed). SIGPIPE is ignored from then on.
int run_stdio(AppState& state, std::istream& in, std::ostream& out);

// One request; returns 0 when it succeeded, 1 otherwise.
int run_invoke(AppState& state, const std::string& command, const std::string& args_json, std::ostream& out);

}  // namespace brevanta
