/*
 * Maps a request path to a page compiled into the GResource bundle under one fixed prefix, and
 * picks a MIME type from the path's ending.
 */
#include "app/page_assets.hpp"

#include <gio/gio.h>

#include <string>

namespace brevanta {
namespace {

constexpr const char* kPrefix = "/com/brevanta/app/pages";

const char* mime_for(std::string_view path) {
  struct Entry {
    std::string_view ext;
    const char* mime;
  };
  // Matched by suffix in table order; a path with none of these endings falls back to a generic
  // binary type.
  static constexpr Entry kTypes[] = {
      {".html", "text/html"},    {".js", "text/javascript"}, {".css", "text/css"},
      {".otf", "font/otf"},      {".ttf", "font/ttf"},       {".woff2", "font/woff2"},
      {".svg", "image/svg+xml"}, {".png", "image/png"},      {".json", "application/json"},
  };
  for (const auto& e : kTypes) {
    if (path.ends_with(e.ext)) return e.mime;
  }
  return "application/octet-stream";
}

}  // namespace

std::optional<PageAsset> find_page_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  // Any path holding "..", anywhere in it, is refused before the lookup, so "/a..b.js" is refused
  // too.
  if (path.find("..") != std::string_view::npos) return std::nullopt;
  const std::string key = std::string(kPrefix) + std::string(path);
  GBytes* bytes = g_resources_lookup_data(key.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return std::nullopt;
  return PageAsset{bytes, mime_for(path)};
}

}  // namespace brevanta
