#pragma once
// The setlist-pack catalog: three lists of packs with their download links,
// compiled-in defaults merged into the user's own copy.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "source_icons/pack_icon.hpp"

namespace brevanta {

struct CatalogEntry {
  std::string name;  // the entry's identity: matched exactly
  std::string url;   // blank: kept in the file, not offered to the page
  std::string icon;  // written only when not empty

  bool operator==(const CatalogEntry&) const = default;
};

struct Catalog {
  std::vector<CatalogEntry> official;
  std::vector<CatalogEntry> community;
  std::vector<CatalogEntry> csc;

  bool operator==(const Catalog&) const = default;
};

// Absent lists are empty; other top-level members are ignored. An entry
// without `name`, or any member of the wrong type, makes the whole text
// unreadable.
std::optional<Catalog> parse_catalog(std::string_view text);

// The compiled-in default (data/setlist-catalog.json), or three empty lists
// should it not parse.
Catalog default_catalog();
std::string_view default_catalog_json();

// Per list: the user's entries in their order, then every default whose name
// the user's list does not have, in default order.
Catalog merge_catalogs(const Catalog& user, const Catalog& defaults);

// The file form: two-space pretty JSON.
std::string catalog_file_json(const Catalog& catalog);

// The answer to the page: entries with a link, each with the guessed icon
// when there is one ("csc" is the default key of the csc list).
std::string catalog_response_json(const Catalog& catalog, const TitleMap& titles);

}  // namespace brevanta
