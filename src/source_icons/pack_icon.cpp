/*
 * Guesses a pack's icon key from its name, in this order: the pack's own icon, the list's default
 * key, a built-in fragment table, and then a title map built from the icon index and the cached
 * source list. Names and titles are compared only after normalise_title, which keeps lower-cased
 * ASCII letters and digits that lie outside brackets.
 */
#include "source_icons/pack_icon.hpp"

#include <array>
#include <utility>

#include "core/ascii_case.hpp"

namespace brevanta {
namespace {

// Longer fragments stand before their prefixes (Angevil Hero II is ah2, not ah1).
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kPackNames{{
    {"angevilheroii", "ah2"},
    {"angevilheroi", "ah1"},
    {"guitarheroxii", "ghx2setlist"},
    {"guitarherox", "ghx"},
    {"bandhero2prototype", "bh2"},
    {"guitarzero2", "guitarzero2"},
    {"guitarzero", "guitarzero132"},
    {"revolved", "revolved"},
    {"jrockband", "jrb"},
    {"jarts", "jarts_icon"},
    {"miscellaneouspack", "miscellaneous"},
    {"newbeatpack", "newbeat"},
    {"quag", "quag"},
    {"azpack", "A2Z"},
    {"dissonancehero", "dissonancehero"},
    {"djenthero", "djenthero"},
    {"djmax", "djmax"},
    {"easyaccess", "easyaccess"},
    {"faceliftpack", "facelift"},
    {"instrumetal", "imetal"},
    {"zancharted", "zancharted"},
}};

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void add_title(TitleMap& map, std::string_view title, const std::string& key) {
  std::string normalised = normalise_title(title);
  // A title of brackets and punctuation only would match every such pack name.
  if (normalised.empty()) return;
  // try_emplace never replaces an existing entry, so index titles, which are added first, win over
  // source list titles that normalise to the same text.
  map.try_emplace(std::move(normalised), key);
}

std::string_view before(std::string_view name, std::string_view separator) {
  const size_t at = name.find(separator);
  // When the separator is absent the result is an empty view, which guess_pack_icon skips.
  return at == std::string_view::npos ? std::string_view{} : name.substr(0, at);
}

}  // namespace

std::string normalise_title(std::string_view text) {
  std::string out;
  int depth = 0;
  // Byte by byte: multi-byte UTF-8 sequences never contain ASCII bytes, and
  // only ASCII letters, digits and brackets matter here.
  for (char c : text) {
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      // A stray closing bracket is ignored instead of driving the depth negative, so "a)b" gives
      // "ab".
      if (depth > 0) --depth;
    } else if (depth == 0 && is_ascii_alnum(c)) {
      out.push_back(ascii_lower(c));
    }
  }
  return out;
}

TitleMap build_title_map(const IconIndex& index, std::span<const SourceLine> sources) {
  TitleMap map;
  for (const auto& row : index.rows) {
    if (!row.title.empty()) add_title(map, row.title, row.key);
  }
  for (const auto& line : sources) add_title(map, line.title, line.key);
  return map;
}

std::optional<std::string_view> pack_name_key(std::string_view normalised_name) {
  for (const auto& [fragment, key] : kPackNames) {
    // This is a substring test, so a fragment may sit anywhere in the name: "thebestofdjmaxvol1"
    // gives "djmax".
    if (normalised_name.find(fragment) != std::string_view::npos) return key;
  }
  return std::nullopt;
}

std::optional<std::string> guess_pack_icon(std::string_view name, std::string_view own_icon,
                                           std::string_view default_key, const TitleMap& titles) {
  if (!own_icon.empty()) return std::string(own_icon);
  if (!default_key.empty()) return std::string(default_key);
  // The fragment table is consulted before the title map, so a table hit overrides any title
  // match.
  if (auto key = pack_name_key(normalise_title(name))) return std::string(*key);
  // For "Rock Band 3 - Disc 2" this tries "rockband3disc2" and then "rockband3". The ": " part is
  // empty, so it is skipped.
  for (std::string_view part : {name, before(name, " - "), before(name, ": ")}) {
    if (part.empty()) continue;
    const std::string candidate = normalise_title(part);
    if (candidate.empty()) continue;
    if (auto it = titles.find(candidate); it != titles.end()) return it->second;
  }
  return std::nullopt;
}

}  // namespace brevanta
