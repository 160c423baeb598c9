/*
 * Thin command bodies for setlist export, import, the setlist catalog and pack downloads: each
 * reads its named text arguments, hands them to the setlist layer together with the shared
 * application state, and turns that layer's result into an answer. A missing or mistyped argument,
 * or a failure below, becomes a failed answer carrying the lower layer's error text. Nothing here
 * touches files directly; the work and its locking live in the called functions.
 */
#include "commands/setlist_commands.hpp"

#include "online/hosts.hpp"
#include "setlists/catalog_store.hpp"
#include "setlists/import_setlist.hpp"
#include "setlists/pack_download.hpp"
#include "setlists/setlist_export.hpp"
#include "source_icons/icon_cache.hpp"

namespace brevanta {

// Async: the bundle may copy gigabytes, so it never runs on the window's thread.
Answer export_setlist_command(CommandContext& c, const Args& a) {
  // Arguments are read in order and the first one that is absent or not text ends the command, so
  // the later ones are never looked at.
  auto id = a.text("setlistId");
  if (!id) return fail(id.error());
  auto dest = a.text("dest");
  if (!dest) return fail(dest.error());
  auto format = a.text("format");
  if (!format) return fail(format.error());
  // The format text is converted by export_format before export begins; success answers null
  // rather than any data.
  if (auto done = export_setlist(c.state, id.value(), dest.value(), export_format(format.value())); !done)
    return fail(done.error());
  return kNull;
}

// Async: songs are installed from the bundle or downloaded again.
Answer import_setlist_command(CommandContext& c, const Args& a) {
  auto src = a.text("src");
  if (!src) return fail(src.error());
  auto dest = a.text("destDir");
  if (!dest) return fail(dest.error());
  // Hosts come from the environment at each call, so the import uses whatever hosts that function
  // reports at the moment the command runs.
  auto imported = import_setlist(c.state, hosts_from_environment(), {src.value(), dest.value()});
  if (!imported) return fail(imported.error());
  return import_outcome_json(imported.value());
}

Answer get_setlist_catalog(CommandContext& c, const Args&) {
  // The user's catalog is synced against the default catalog while holding the state's catalog
  // write lock, and the merged result is what gets answered.
  const Catalog merged = sync_user_catalog(c.state.config_dir, c.state.write_locks.catalog, default_catalog());
  const auto cache = open_icon_cache(c.state.config_dir);
  // When the icon cache cannot be opened, titles fall back to the embedded icon index alone, and
  // the command still answers.
  const auto sources = cache ? read_cached_sources(*cache) : std::vector<SourceLine>{};
  return catalog_response_json(merged, build_title_map(embedded_icon_index(), sources));
}

// Async: a pack may be gigabytes, fetched and unpacked on this worker thread.
Answer download_setlist_pack_command(CommandContext& c, const Args& a) {
  auto name = a.text("name");
  if (!name) return fail(name.error());
  auto url = a.text("url");
  if (!url) return fail(url.error());
  auto dest = a.text("destDir");
  if (!dest) return fail(dest.error());
  // The context's event emitter is passed down so the download can report events to the pages
  // while it runs on the worker.
  auto outcome =
      download_setlist_pack(c.state, c.emit, hosts_from_environment(), {name.value(), url.value(), dest.value()});
  if (!outcome) return fail(outcome.error());
  return pack_outcome_json(outcome.value());
}

}  // namespace brevanta
