/*
 * Settings commands: one reads the current settings and each of the others changes a single field.
 * Every change goes through change_settings, which applies it to the shared settings, saves them,
 * and answers the whole settings object as it stands afterwards.
 */
#include "commands/settings_commands.hpp"

#include "library/state_files.hpp"

namespace brevanta {
namespace {

std::string settings_json(AppState& state) {
  // A copy is taken so the JSON is written from a snapshot rather than from the shared settings
  // themselves.
  const Settings s = state.settings.copy();
  return json::compact([&](json::Compact& w) { write_settings(w, s); });
}

// Change, persist, then answer a fresh copy; a failed write is the answer but
// the change stays in memory for the next write.
template <class Change>
Answer change_settings(CommandContext& c, Change&& change) {
  // The change runs inside the settings' with call; only after it returns is the file saved, so
  // the save sees the finished change.
  c.state.settings.with([&](Settings& s) { change(s); });
  if (auto saved = save_settings(c.state); !saved) return fail(saved.error());
  return settings_json(c.state);
}

}  // namespace

Answer get_settings(CommandContext& c, const Args&) { return settings_json(c.state); }

Answer set_library_paths(CommandContext& c, const Args& a) {
  // A value that is not a list of text fails the command before any setting is touched.
  auto paths = a.text_list("paths");
  if (!paths) return fail(paths.error());
  return change_settings(c, [&](Settings& s) { s.libraryPaths = std::move(paths.value()); });
}

Answer set_download_path(CommandContext& c, const Args& a) {
  auto path = a.text("path");
  if (!path) return fail(path.error());
  return change_settings(c, [&](Settings& s) {
    // An empty path clears the download path, leaving it unset, rather than storing an empty
    // string.
    if (path.value().empty())
      s.downloadPath.reset();
    else
      s.downloadPath = path.value();
  });
}

Answer set_preview_volume(CommandContext& c, const Args& a) {
  auto volume = a.number("volume");
  if (!volume) return fail(volume.error());
  // The number is passed through clamp_volume before it is stored, so the saved volume is whatever
  // that function allows, not the raw argument.
  return change_settings(c, [&](Settings& s) { s.previewVolume = clamp_volume(volume.value()); });
}

}  // namespace brevanta
