#include "commands/library_commands.hpp"

#include <utility>

#include "library/scanner.hpp"
#include "library/state_files.hpp"
#include "online/download_registry.hpp"

namespace brevanta {

// Runs on its own worker thread (async), so the walk and the parallel read
// never hold up the window or another command. Downloads and imports may merge
// songs while it runs: the result is merged with what the library became
// meanwhile, so their songs (and deletions) survive the scan.
Answer scan_library(CommandContext& c, const Args&) {
  const auto folders = c.state.settings.with([](Settings& s) { return s.libraryPaths; });
  if (folders.empty()) return std::string("[]");
  const RecordPrints before = c.state.library.with([](std::vector<Song>& library) { return prints_of(library); });
  const auto found = scan_library_folders(folders, c.emit);
  std::string answer = c.state.library.with([&](std::vector<Song>& library) {
    library = merge_records(before, library, found);
    return songs_compact(library);
  });
  if (auto saved = save_library(c.state); !saved) return fail(saved.error());
  return answer;
}

Answer get_cached_songs(CommandContext& c, const Args&) {
  return c.state.library.with([](std::vector<Song>& library) { return songs_compact(library); });
}

Answer get_setlists(CommandContext& c, const Args&) {
  const auto list = c.state.setlists.copy();
  c.state.setlists_pages_know.replace(prints_of(list));
  return json::compact([&](json::Compact& w) { write_setlists(w, list); });
}

// The sent list replaces what the pages knew; setlists they never saw stay.
Answer save_setlists_command(CommandContext& c, const Args& a) {
  auto list = a.record<std::vector<Setlist>>("setlists", "a sequence of Setlist", read_setlists);
  if (!list) return fail(list.error());
  const RecordPrints known = c.state.setlists_pages_know.copy();
  c.state.setlists.with([&](std::vector<Setlist>& store) { store = merge_sent_list(known, list.value(), store); });
  c.state.setlists_pages_know.replace(prints_of(list.value()));
  if (auto saved = save_setlists(c.state); !saved) return fail(saved.error());
  return kNull;
}

Answer get_downloaded_md5s(CommandContext& c, const Args&) {
  const auto md5s = downloaded_md5s(c.state);
  return json::compact([&](json::Compact& w) { json::string_array(w, md5s); });
}

// Each notice is answered once: a reload of the page does not show it again.
Answer take_state_notices(CommandContext& c, const Args&) {
  const auto notices = c.state.notices.with([](std::vector<std::string>& list) { return std::exchange(list, {}); });
  return json::compact([&](json::Compact& w) { json::string_array(w, notices); });
}

}  // namespace brevanta
