// The command table: adding a command is one row here and one body beside it.
#include <array>

#include "commands/chorus_commands.hpp"
#include "commands/command.hpp"
#include "commands/desktop_commands.hpp"
#include "commands/icon_commands.hpp"
#include "commands/library_commands.hpp"
#include "commands/media_commands.hpp"
#include "commands/rhythmverse_commands.hpp"
#include "commands/setlist_commands.hpp"
#include "commands/settings_commands.hpp"

namespace brevanta {
namespace {

// Each row binds a command name to whether it runs synchronously or as async work and to its body.
// Names must be unique in practice, since lookup stops at the first match. The setlist bodies
// marked Async are the ones their own comments say must stay off the window's thread.
constexpr std::array kCommands{
    Command{"get_settings", Runs::Sync, get_settings},
    Command{"set_library_paths", Runs::Sync, set_library_paths},
    Command{"set_download_path", Runs::Sync, set_download_path},
    Command{"set_preview_volume", Runs::Sync, set_preview_volume},
    Command{"scan_library", Runs::Async, scan_library},
    Command{"get_cached_songs", Runs::Sync, get_cached_songs},
    Command{"get_album_art", Runs::Sync, get_album_art},
    Command{"get_source_icon", Runs::Async, get_source_icon},
    Command{"get_preview_audio", Runs::Async, get_preview_audio},
    Command{"open_song_path", Runs::Sync, open_song_path},
    Command{"delete_song", Runs::Sync, delete_song},
    Command{"get_downloaded_md5s", Runs::Sync, get_downloaded_md5s},
    Command{"take_state_notices", Runs::Sync, take_state_notices},
    Command{"search_chorus", Runs::Async, search_chorus},
    Command{"chorus_chart_source", Runs::Async, chorus_chart_source},
    Command{"preview_chorus_chart", Runs::Async, preview_chorus_chart},
    Command{"download_chart", Runs::Async, download_chart},
    Command{"search_rhythmverse", Runs::Async, search_rhythmverse},
    Command{"preview_rhythmverse", Runs::Async, preview_rhythmverse},
    Command{"download_rhythmverse", Runs::Async, download_rhythmverse},
    Command{"open_url", Runs::Sync, open_url},
    Command{"get_setlists", Runs::Sync, get_setlists},
    Command{"save_setlists", Runs::Sync, save_setlists_command},
    Command{"export_setlist", Runs::Async, export_setlist_command},
    Command{"import_setlist", Runs::Async, import_setlist_command},
    Command{"get_setlist_catalog", Runs::Sync, get_setlist_catalog},
    Command{"download_setlist_pack", Runs::Async, download_setlist_pack_command},
};

}  // namespace

// A view over the static array: it stays valid for the whole program and never copies the rows.
std::span<const Command> command_table() { return kCommands; }

// A linear scan over the rows, comparing names exactly and with case mattering. An unknown name
// gives nullptr, and the caller must check for it.
const Command* find_command(std::string_view name) {
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace brevanta
