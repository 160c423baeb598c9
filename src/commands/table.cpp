// The command table: adding a command is one row here and one body beside it.
#include <array>

#include "commands/command.hpp"
#include "commands/settings_commands.hpp"

namespace brevanta {
namespace {

constexpr std::array kCommands{
    Command{"get_settings", Runs::Sync, get_settings},
    Command{"set_library_paths", Runs::Sync, set_library_paths},
    Command{"set_download_path", Runs::Sync, set_download_path},
    Command{"set_preview_volume", Runs::Sync, set_preview_volume},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::string_view name) {
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace brevanta
