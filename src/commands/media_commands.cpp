#include "commands/media_commands.hpp"

#include <new>

#include "mogg/album_art.hpp"
#include "mogg/preview_audio.hpp"

namespace brevanta {

// Both answers are empty rather than errors for anything that goes wrong,
// running out of memory on a huge file included.

Answer get_preview_audio(CommandContext&, const Args& a) {
  auto path = a.text("path");
  if (!path) return fail(path.error());
  auto start_ms = a.u64("previewStartMs");
  if (!start_ms) return fail(start_ms.error());
  return preview_answer([&] { return preview_audio(path.value(), start_ms.value()); });
}

Answer get_album_art(CommandContext&, const Args& a) {
  auto path = a.text("path");
  if (!path) return fail(path.error());
  auto art_path = a.text_or_null("artPath");
  if (!art_path) return fail(art_path.error());
  std::optional<std::string> url;
  try {
    url = album_art_data_url(path.value(), art_path.value());
  } catch (const std::bad_alloc&) {
    url.reset();
  }
  if (!url) return kNull;
  return json::compact([&](json::Compact& w) { json::string(w, *url); });
}

}  // namespace brevanta
