/*
 * Exposes Chorus chart search, source-icon lookup, preview and download as commands. Each body
 * reads its named arguments through Args and returns the first argument error as the command's
 * failure. Otherwise it hands the values, with hosts taken from the environment, to the chorus
 * module and turns the result into compact JSON.
 */
#include "commands/chorus_commands.hpp"

#include "chorus/chorus_download.hpp"
#include "chorus/chorus_preview.hpp"
#include "chorus/chorus_search.hpp"

namespace brevanta {

// Service addresses are read per call, so the environment overrides apply at once.

Answer search_chorus(CommandContext&, const Args& a) {
  auto query = a.text("query");
  // Arguments are checked in order, so when several are bad only the first one is reported.
  if (!query) return fail(query.error());
  auto page = a.u32("page");
  if (!page) return fail(page.error());
  auto instrument = a.text_or_null("instrument");
  if (!instrument) return fail(instrument.error());
  auto found = run_chorus_search(hosts_from_environment(), {query.value(), page.value(), instrument.value()});
  if (!found) return fail(found.error());
  return chorus_search_json(found.value());
}

Answer chorus_chart_source(CommandContext&, const Args& a) {
  auto md5 = a.text("md5");
  if (!md5) return fail(md5.error());
  const auto icon = chorus_chart_source_icon(hosts_from_environment(), md5.value());
  // A chart with no known source is an answer, not a failure: the JSON text null.
  if (!icon) return kNull;
  return json::compact([&](json::Compact& w) { json::string(w, *icon); });
}

// Never an error: a preview that cannot be built, for lack of memory too, is empty.
Answer preview_chorus_chart(CommandContext&, const Args& a) {
  auto md5 = a.text("md5");
  if (!md5) return fail(md5.error());
  return preview_answer([&] { return chorus_chart_preview(hosts_from_environment(), md5.value()); });
}

Answer download_chart(CommandContext& c, const Args& a) {
  auto md5 = a.text("md5");
  if (!md5) return fail(md5.error());
  auto filename = a.text("filename");
  if (!filename) return fail(filename.error());
  auto dest_dir = a.text("destDir");
  if (!dest_dir) return fail(dest_dir.error());
  auto no_video = a.boolean("noVideo");
  if (!no_video) return fail(no_video.error());
  auto song = download_chorus_chart(c.state, c.emit, hosts_from_environment(),
                                    {md5.value(), filename.value(), dest_dir.value(), no_video.value()});
  if (!song) return fail(song.error());
  // The answer is the one Song the download produced, as compact JSON.
  return song_compact(song.value());
}

}  // namespace brevanta
