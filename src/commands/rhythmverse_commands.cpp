/*
 * Exposes RhythmVerse search, preview and download as commands. Each body checks its named
 * arguments in order and fails with the first argument error. It then calls the rhythmverse module
 * with hosts read from the environment and converts the result to compact JSON. Search takes
 * instrument, year and genre filters, each of which may be null.
 */
#include "commands/rhythmverse_commands.hpp"

#include <filesystem>

#include "rhythmverse/rhythmverse_download.hpp"
#include "rhythmverse/rhythmverse_preview.hpp"
#include "rhythmverse/rhythmverse_search.hpp"

namespace brevanta {

// Service addresses are read per call, so the environment overrides apply at once.

Answer search_rhythmverse(CommandContext&, const Args& a) {
  auto query = a.text("query");
  if (!query) return fail(query.error());
  auto page = a.u32("page");
  if (!page) return fail(page.error());
  auto instrument = a.text_or_null("instrument");
  if (!instrument) return fail(instrument.error());
  auto year = a.text_or_null("year");
  if (!year) return fail(year.error());
  auto genre = a.text_or_null("genre");
  if (!genre) return fail(genre.error());
  auto found = run_rhythmverse_search(hosts_from_environment(),
                                      {query.value(), page.value(), instrument.value(), year.value(), genre.value()});
  if (!found) return fail(found.error());
  return rhythmverse_search_json(found.value());
}

// Never an error: a preview that cannot be built, for lack of memory too, is empty.
Answer preview_rhythmverse(CommandContext&, const Args& a) {
  auto url = a.text("downloadUrl");
  if (!url) return fail(url.error());
  return preview_answer([&] {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    // Without a temporary folder the preview is empty rather than an error, keeping the rule that
    // previews never fail.
    return ec ? Preview{} : rhythmverse_preview(hosts_from_environment(), url.value(), temp);
  });
}

Answer download_rhythmverse(CommandContext& c, const Args& a) {
  auto file_id = a.text("fileId");
  if (!file_id) return fail(file_id.error());
  auto url = a.text("downloadUrl");
  if (!url) return fail(url.error());
  auto file_name = a.text("fileName");
  if (!file_name) return fail(file_name.error());
  auto dest_dir = a.text("destDir");
  if (!dest_dir) return fail(dest_dir.error());
  // The file id, link, file name and destination go in together with the shared state and the
  // event emitter. The result may hold several songs, which are answered together.
  auto songs = download_rhythmverse_file(c.state, c.emit, hosts_from_environment(),
                                         {file_id.value(), url.value(), file_name.value(), dest_dir.value()});
  if (!songs) return fail(songs.error());
  return songs_compact(songs.value());
}

}  // namespace brevanta
