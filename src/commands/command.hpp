#pragma once
// What a command is: a name, where it runs, and a body that converts its
// arguments and answers compact JSON or an error text.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "commands/args.hpp"
#include "core/events.hpp"
#include "core/result.hpp"
#include "library/app_state.hpp"

namespace brevanta {

struct CommandContext {
  AppState& state;
  const EmitEvent& emit;
};

using Answer = Result<std::string>;  // compact JSON of the result
using CommandBody = Answer (*)(CommandContext&, const Args&);

enum class Runs { Sync, Async };

struct Command {
  std::string_view name;
  Runs runs;
  CommandBody body;
};

std::span<const Command> command_table();
const Command* find_command(std::string_view name);

inline const std::string kNull = "null";

}  // namespace brevanta
