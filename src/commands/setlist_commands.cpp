#include "commands/setlist_commands.hpp"

#include "setlists/catalog_store.hpp"
#include "setlists/setlist_export.hpp"
#include "source_icons/icon_cache.hpp"

namespace brevanta {

// Async: the bundle may copy gigabytes, so it never runs on the window's thread.
Answer export_setlist_command(CommandContext& c, const Args& a) {
  auto id = a.text("setlistId");
  if (!id) return fail(id.error());
  auto dest = a.text("dest");
  if (!dest) return fail(dest.error());
  auto format = a.text("format");
  if (!format) return fail(format.error());
  if (auto done = export_setlist(c.state, id.value(), dest.value(), export_format(format.value())); !done)
    return fail(done.error());
  return kNull;
}

Answer get_setlist_catalog(CommandContext& c, const Args&) {
  const Catalog merged = sync_user_catalog(c.state.config_dir, c.state.write_locks.catalog, default_catalog());
  const auto cache = open_icon_cache(c.state.config_dir);
  const auto sources = cache ? read_cached_sources(*cache) : std::vector<SourceLine>{};
  return catalog_response_json(merged, build_title_map(embedded_icon_index(), sources));
}

}  // namespace brevanta
