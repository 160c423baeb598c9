/*
 * Resolves a source key to a title and an image. The key is trimmed and lower-cased, then expanded
 * into alias candidates; each candidate is looked up first in the cached source list or the cached
 * image names, then in the compiled-in index. Image bytes come from the cache when present;
 * otherwise the given fetch supplies them and they are stored in the cache. The bytes are returned
 * inside a base64 data URL whose MIME type comes from the file's extension.
 */
#include "source_icons/source_icon.hpp"

#include <vector>

#include "core/ascii_case.hpp"
#include "core/digest.hpp"
#include "core/json.hpp"
#include "song/metadata.hpp"
#include "source_icons/icon_cache.hpp"

namespace brevanta {
namespace {

namespace fs = std::filesystem;

// The key itself, then the known aliases: C3's songs say "c3customs" where the
// repository says "ccc", and some keys are written with underscores.
std::vector<std::string> candidate_keys(const std::string& key) {
  std::vector<std::string> candidates{key};
  if (key == "c3customs") candidates.push_back("ccc");
  // Underscores are also removed, so "a_b" tries "a_b" and then "ab".
  if (key.find('_') != std::string::npos) {
    std::string plain;
    for (char c : key) {
      if (c != '_') plain.push_back(c);
    }
    candidates.push_back(std::move(plain));
  }
  return candidates;
}

std::string_view stem_of(std::string_view file_name) {
  // Only the last dot splits, so "x.tar.png" has the stem "x.tar", and a name without a dot is its
  // own stem.
  const size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
}

std::optional<std::string> find_title(const std::vector<std::string>& candidates,
                                      const std::vector<SourceLine>& sources, const IconIndex& index) {
  // Candidates are tried in order, and for each one the cached source list is checked before the
  // index. An index entry with an empty title does not end the search.
  for (const auto& candidate : candidates) {
    for (const auto& line : sources) {
      if (equals_ignoring_ascii_case(line.key, candidate)) return line.title;
    }
    if (const auto* entry = index.find(candidate); entry && !entry->title.empty()) return entry->title;
  }
  return std::nullopt;
}

std::optional<std::string> find_file(const std::vector<std::string>& candidates, const std::vector<std::string>& cached,
                                     const IconIndex& index) {
  for (const auto& candidate : candidates) {
    for (const auto& name : cached) {
      // Cached names match on their stem, ignoring case, so a cached "CCC.png" answers the
      // candidate "ccc".
      if (equals_ignoring_ascii_case(stem_of(name), candidate)) return name;
    }
    if (const auto* entry = index.find(candidate); entry && !entry->file.empty()) return entry->file;
  }
  return std::nullopt;
}

std::optional<std::string> image_bytes(const std::optional<fs::path>& cache, const std::string& file,
                                       const FetchIcon& fetch) {
  if (cache) {
    if (auto bytes = read_cached_icon(*cache, file)) return bytes;
  }
  auto fetched = fetch(file);
  // An empty body counts as no image and is not cached.
  if (!fetched || fetched->empty()) return std::nullopt;
  if (cache) store_cached_icon(*cache, file, *fetched);
  return fetched;
}

}  // namespace

std::optional<SourceIcon> lookup_source_icon(const fs::path& config_dir, std::string_view icon, const IconIndex& index,
                                             const FetchIcon& fetch) {
  const std::string key = lower_text(trim_text(icon));
  // The check runs after lower-casing, so "UGC" keys in any case are refused.
  if (key.empty() || key.starts_with("ugc")) return std::nullopt;
  const auto candidates = candidate_keys(key);

  const auto cache = open_icon_cache(config_dir);
  const auto sources = cache ? read_cached_sources(*cache) : std::vector<SourceLine>{};
  const auto cached = cache ? cached_icon_names(*cache) : std::vector<std::string>{};

  auto title = find_title(candidates, sources, index);
  auto file = find_file(candidates, cached, index);
  if (!title && !file) return std::nullopt;

  // A title alone is still an answer, with no data URL. When only a file is known, the title is
  // the empty text.
  SourceIcon answer{std::nullopt, title.value_or("")};
  if (!file) return answer;
  // A failed read or fetch keeps the answer without a data URL instead of returning nothing.
  if (auto bytes = image_bytes(cache, *file, fetch)) {
    answer.dataUrl = "data:" + std::string(icon_mime_type(*file)) + ";base64," + base64(*bytes);
  }
  return answer;
}

std::string source_icon_json(const std::optional<SourceIcon>& icon) {
  if (!icon) return "null";
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "dataUrl"), json::optional_string(w, icon->dataUrl);
    json::key(w, "title"), json::string(w, icon->title);
    w.EndObject();
  });
}

std::string_view icon_mime_type(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  // A name without a dot, or with any other extension such as webp, gets image/png.
  if (dot == std::string_view::npos) return "image/png";
  const std::string_view ext = file_name.substr(dot + 1);
  if (equals_ignoring_ascii_case(ext, "jpg") || equals_ignoring_ascii_case(ext, "jpeg")) return "image/jpeg";
  if (equals_ignoring_ascii_case(ext, "gif")) return "image/gif";
  return "image/png";
}

}  // namespace brevanta
