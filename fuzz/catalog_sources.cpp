// The user's setlist-pack catalog and the icon repository's source list, both
// read from files others may have written. The first byte picks the reader:
//   0: catalog text — it must write back to a catalog that reads the same,
//      merge with the defaults idempotently and answer the page in JSON;
//   1: source list — titles trimmed, never empty, valid UTF-8; pack icons are
//      then guessed for the default catalog against the resulting title map;
//   2: icon index text (compiled in today, but read by the same parser).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json.hpp"
#include "core/text_utf8.hpp"
#include "setlists/catalog.hpp"
#include "source_icons/icon_index.hpp"
#include "source_icons/pack_icon.hpp"
#include "source_icons/sources_list.hpp"

using namespace brevanta;

namespace {

void catalog(std::string_view text) {
  const auto user = parse_catalog(text);
  if (!user) return;
  const auto again = parse_catalog(catalog_file_json(*user));
  if (!again || !(*again == *user)) __builtin_trap();
  const Catalog defaults = default_catalog();
  const Catalog merged = merge_catalogs(*user, defaults);
  if (!(merge_catalogs(merged, defaults) == merged)) __builtin_trap();
  if (!json::parse(catalog_response_json(merged, build_title_map(embedded_icon_index(), {})))) __builtin_trap();
}

bool trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  return s.empty() || (!space(s.front()) && !space(s.back()));
}

void sources(std::string_view text) {
  const auto lines = parse_sources_list(text);
  for (const SourceLine& line : lines) {
    if (line.title.empty() || !trimmed(line.title) || !trimmed(line.key)) __builtin_trap();
    if (utf8_repair(line.title) != line.title || utf8_repair(line.key) != line.key) __builtin_trap();
  }
  const TitleMap titles = build_title_map(embedded_icon_index(), lines);
  const Catalog defaults = default_catalog();
  if (!json::parse(catalog_response_json(defaults, titles))) __builtin_trap();
  for (const SourceLine& line : lines) (void)guess_pack_icon(line.title, "", "", titles);
}

void icon_index(std::string_view text) {
  const IconIndex index = parse_icon_index(text);
  if (index.by_key.size() > index.rows.size()) __builtin_trap();
  for (const auto& [key, row] : index.by_key)
    if (row >= index.rows.size() || index.rows[row].key != key || index.find(key) != &index.rows[row]) __builtin_trap();
  (void)build_title_map(index, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      catalog(text);
      break;
    case 1:
      sources(text);
      break;
    default:
      icon_index(text);
      break;
  }
  return 0;
}
