/*
 * Parses a bundle's setlist.json into an ImportManifest, checking the shape and types and
 * producing error texts that name the offending field. Members wraps one JSON object with a
 * location such as "" at top level or "songs[2]" for an entry. It looks members up by exact name
 * and rejects a name that appears twice. parse_import_manifest checks the top-level members and
 * passes each song to read_entry, stopping at the first error.
 */
#include "setlists/import_manifest.hpp"

#include <array>
#include <optional>

#include "core/json.hpp"

namespace brevanta {
namespace {

using json::Value;

// Members of one object by name, with the reader's complaints as text.
class Members {
 public:
  // The value must already be a JSON object, since find iterates it as one; object_ is a
  // reference, so the document must outlive this.
  Members(const Value& object, std::string where) : object_(object), where_(std::move(where)) {}

  // The member, nothing when absent; a repeated member is an error.
  Result<const Value*> find(std::string_view name) const {
    const Value* found = nullptr;
    // The scan continues past a match so that a second member of the same name is caught; names
    // are compared with their stored length.
    for (const auto& m : object_.GetObject()) {
      if (std::string_view(m.name.GetString(), m.name.GetStringLength()) != name) continue;
      // The duplicate message names only the field, without location, e.g. "duplicate field
      // `artist`".
      if (found) return fail("duplicate field " + field(name));
      found = &m.value;
    }
    return found;
  }

  Result<const Value*> require(std::string_view name) const {
    auto found = find(name);
    // The location is prefixed, as in "songs[2]: missing field `artist`", or at top level just
    // "missing field `songs`"; errors from find pass through unchanged.
    if (found && !found.value()) return fail(prefix() + "missing field `" + std::string(name) + "`");
    return found;
  }

  // A required text, or an optional one (absent or null counts as "").
  Status text(std::string_view name, std::string& out, bool required) const {
    auto found = required ? require(name) : find(name);
    if (!found) return fail(found.error());
    const Value* v = found.value();
    // An absent optional member, or a null one, leaves `out` untouched, which for a fresh
    // ImportEntry is the empty string. A null required member falls through to the not-a-string
    // error.
    if (!v || (!required && v->IsNull())) return {};
    if (!v->IsString()) return fail(path(name) + " is not a string");
    out.assign(v->GetString(), v->GetStringLength());
    return {};
  }

  std::string path(std::string_view name) const {
    // At top level the name is backquoted, e.g. "`name` is not a string"; nested, it is appended
    // to the location as "songs[2].artist".
    return where_.empty() ? field(name) : where_ + "." + std::string(name);
  }

 private:
  static std::string field(std::string_view name) { return "`" + std::string(name) + "`"; }
  std::string prefix() const { return where_.empty() ? "" : where_ + ": "; }

  const Value& object_;
  std::string where_;
};

Result<ImportEntry> read_entry(const Value& v, const std::string& where) {
  if (!v.IsObject()) return fail(where + " is not an object");
  const Members m(v, where);
  ImportEntry e;
  // Required members are read first and in this order, so the error reported is the first failing
  // one in this list.
  const std::array<std::pair<std::string_view, std::string*>, 4> required{
      {{"name", &e.name}, {"artist", &e.artist}, {"album", &e.album}, {"charter", &e.charter}}};
  const std::array<std::pair<std::string_view, std::string*>, 5> optional{{{"hash", &e.hash},
                                                                           {"downloadUrl", &e.downloadUrl},
                                                                           {"source", &e.source},
                                                                           {"fileName", &e.fileName},
                                                                           {"bundle", &e.bundle}}};
  for (const auto& [name, out] : required) {
    if (auto done = m.text(name, *out, true); !done) return fail(done.error());
  }
  for (const auto& [name, out] : optional) {
    if (auto done = m.text(name, *out, false); !done) return fail(done.error());
  }
  return e;
}

}  // namespace

Result<ImportManifest> parse_import_manifest(std::string_view text) {
  auto parsed = json::read(text);
  if (!parsed) return fail(parsed.error());
  const json::Document& doc = parsed.value();
  if (!doc.IsObject()) return fail("expected an object at the top level");

  const Members top(doc, "");
  ImportManifest manifest;
  // `version` only has to be present, once; its value, even null, is never examined.
  if (auto version = top.require("version"); !version) return fail(version.error());
  if (auto name = top.text("name", manifest.name, true); !name) return fail(name.error());
  auto songs = top.require("songs");
  if (!songs) return fail(songs.error());
  // A `songs` that is present but not an array is an error; an empty array gives a manifest with
  // no songs.
  if (!songs.value()->IsArray()) return fail("`songs` is not an array");
  for (rapidjson::SizeType i = 0; i < songs.value()->Size(); ++i) {
    // The entry's index becomes its location, so errors read like "songs[2].artist is not a
    // string".
    auto entry = read_entry((*songs.value())[i], "songs[" + std::to_string(i) + "]");
    if (!entry) return fail(entry.error());
    manifest.songs.push_back(std::move(entry.value()));
  }
  return manifest;
}

}  // namespace brevanta
