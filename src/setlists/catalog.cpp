/*
 * Reads, merges and writes the setlist-pack catalog as JSON. parse_catalog reads the three lists
 * through read_list and read_entry, and merge_catalogs combines a user catalog with the defaults
 * list by list. write_lists walks official, community and csc in that fixed order for both output
 * forms. The file form writes each entry as stored; the page form drops entries without a link and
 * substitutes the guessed icon.
 */
#include "setlists/catalog.hpp"

#include <tuple>
#include <unordered_set>

#include "song/metadata.hpp"

namespace brevanta {
namespace {

// An entry without `name` is rejected at once; a failure the reader records during any of the
// three text reads rejects it too.
std::optional<CatalogEntry> read_entry(const json::Value& v) {
  json::ObjectReader r(v);
  CatalogEntry e;
  if (!r.has("name")) return std::nullopt;
  r.text("name", e.name);
  r.text("url", e.url);
  r.text("icon", e.icon);
  if (!r.ok()) return std::nullopt;
  return e;
}

void read_list(json::ObjectReader& r, std::string_view name, std::vector<CatalogEntry>& out) {
  // Returning false reports the list as unreadable to the reader; `out` is replaced only when the
  // whole list reads.
  r.custom(name, [&](const json::Value& v) {
    auto list = json::read_list<CatalogEntry>(v, read_entry);
    if (!list) return false;
    out = std::move(*list);
    return true;
  });
}

// The user's entry wins on a name clash. For example, user [A, C] and defaults [A, B] give [A, C,
// B]. The set holds views into `user`'s strings, which outlive it.
std::vector<CatalogEntry> merge_list(const std::vector<CatalogEntry>& user, const std::vector<CatalogEntry>& defaults) {
  std::vector<CatalogEntry> merged = user;
  std::unordered_set<std::string_view> names;
  for (const auto& e : user) names.insert(e.name);
  for (const auto& e : defaults) {
    if (!names.contains(e.name)) merged.push_back(e);
  }
  return merged;
}

template <class W>
void write_entry(W& w, const CatalogEntry& e) {
  w.StartObject();
  json::key(w, "name"), json::string(w, e.name);
  json::key(w, "url"), json::string(w, e.url);
  if (!e.icon.empty()) json::key(w, "icon"), json::string(w, e.icon);
  w.EndObject();
}

template <class W, class Each>
void write_lists(W& w, const Catalog& c, Each&& each) {
  w.StartObject();
  // default_key is "" for official and community and "csc" for csc; it is passed to every
  // callback, though only the response form uses it.
  for (const auto& [name, list, default_key] :
       {std::tuple{"official", &c.official, ""}, std::tuple{"community", &c.community, ""},
        std::tuple{"csc", &c.csc, "csc"}}) {
    json::key(w, name);
    w.StartArray();
    for (const auto& e : *list) each(e, std::string_view(default_key));
    w.EndArray();
  }
  w.EndObject();
}

}  // namespace

std::optional<Catalog> parse_catalog(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return std::nullopt;
  json::ObjectReader r(*doc);
  Catalog c;
  read_list(r, "official", c.official);
  read_list(r, "community", c.community);
  read_list(r, "csc", c.csc);
  if (!r.ok()) return std::nullopt;
  return c;
}

Catalog default_catalog() { return parse_catalog(default_catalog_json()).value_or(Catalog{}); }

Catalog merge_catalogs(const Catalog& user, const Catalog& defaults) {
  return {merge_list(user.official, defaults.official), merge_list(user.community, defaults.community),
          merge_list(user.csc, defaults.csc)};
}

std::string catalog_file_json(const Catalog& catalog) {
  return json::pretty([&](json::Pretty& w) {
    write_lists(w, catalog, [&](const CatalogEntry& e, std::string_view) { write_entry(w, e); });
  });
}

std::string catalog_response_json(const Catalog& catalog, const TitleMap& titles) {
  return json::compact([&](json::Compact& w) {
    write_lists(w, catalog, [&](const CatalogEntry& e, std::string_view default_key) {
      // Entries whose url is blank after trimming are skipped here but still written by
      // catalog_file_json.
      if (trim_text(e.url).empty()) return;
      CatalogEntry shown = e;
      // The guess replaces the stored icon; when there is no guess the icon becomes empty, and
      // write_entry then omits it.
      shown.icon = guess_pack_icon(e.name, e.icon, default_key, titles).value_or("");
      write_entry(w, shown);
    });
  });
}

}  // namespace brevanta
