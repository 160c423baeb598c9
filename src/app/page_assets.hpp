#pragma once
#include <glib.h>

#include <optional>
#include <string_view>

namespace brevanta {

struct PageAsset {
  GBytes* bytes;     // owned by the caller
  const char* mime;  // static text
};

// Looks a request path up in the compiled-in pages; "/" is the index page.
std::optional<PageAsset> find_page_asset(std::string_view path);

// Only the embedded pages' own scripts; data URLs for art, icons and audio.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; frame-src 'none'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; media-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self' data: blob:";

}  // namespace brevanta
