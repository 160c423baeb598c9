/*
 * Builds the RhythmVerse search form, posts it to an endpoint chosen from that form, and reads the
 * JSON answer into a RhythmVerseSearchResult. run_rhythmverse_search chains
 * rhythmverse_search_fields, rhythmverse_search_path and parse_rhythmverse_search in that order.
 * The endpoint therefore depends only on whether a `text` field survived into the form. Transport,
 * status and parse failures each become a distinct error text.
 */
#include "rhythmverse/rhythmverse_search.hpp"

#include "rhythmverse/loose_values.hpp"
#include "song/metadata.hpp"

namespace brevanta {
namespace {

// A filter is sent only when present and not blank after trim_text, and the trimmed text is what
// is sent, so " rock " goes out as "rock".
void add_filter(HttpFields& fields, std::string_view name, const std::optional<std::string>& value) {
  if (!value) return;
  const std::string_view trimmed = trim_text(*value);
  if (!trimmed.empty()) fields.emplace_back(name, trimmed);
}

}  // namespace

HttpFields rhythmverse_search_fields(const RhythmVerseSearch& search) {
  HttpFields fields{
      {"sort[0][sort_by]", "update_date"},
      {"sort[0][sort_order]", "DESC"},
      {"data_type", "full"},
      {"page", std::to_string(search.page == 0 ? 1 : search.page)},
      {"records", "25"},
  };
  // The query is trimmed the same way, so an all-space query adds no `text` field and the plain
  // listing is used.
  add_filter(fields, "text", search.query);
  add_filter(fields, "instrument", search.instrument);
  add_filter(fields, "year", search.year);
  add_filter(fields, "genre", search.genre);
  return fields;
}

std::string_view rhythmverse_search_path(const HttpFields& fields) {
  // The path is chosen from the fields rather than the search, so it always agrees with what is
  // actually posted.
  for (const auto& [name, value] : fields)
    if (name == "text") return "/api/yarg/songfiles/search/live";
  return "/api/yarg/songfiles/list";
}

Result<RhythmVerseSearchResult> parse_rhythmverse_search(std::string_view body, std::string_view origin) {
  const auto parsed = json::read(body);
  if (!parsed) return fail("Unexpected RhythmVerse response: " + parsed.error());
  const json::Document& doc = parsed.value();
  const json::Value* data = rv::member(&doc, "data");
  if (!data) return fail("Malformed RhythmVerse response");

  RhythmVerseSearchResult result;
  const json::Value* records = rv::member(data, "records");
  // total_filtered is preferred; when it gives no integer, total_available is used, and failing
  // both the total is 0.
  result.total = rv::loose_integer(rv::member(records, "total_filtered"))
                     .value_or(rv::loose_integer(rv::member(records, "total_available")).value_or(0));
  // A missing or non-array `songs` leaves the list empty without error, and records
  // map_rhythmverse_item cannot map are skipped.
  if (const json::Value* songs = rv::member(data, "songs"); songs && songs->IsArray()) {
    for (const auto& record : songs->GetArray())
      if (auto item = map_rhythmverse_item(record, origin)) result.songs.push_back(std::move(*item));
  }
  return result;
}

Result<RhythmVerseSearchResult> run_rhythmverse_search(const Hosts& hosts, const RhythmVerseSearch& search) {
  auto client = HttpClient::make(HttpProfile::Plain);
  if (!client) return fail(client.error());
  const HttpFields fields = rhythmverse_search_fields(search);
  HttpRequest request = http_post_form(hosts.rhythmverse + std::string(rhythmverse_search_path(fields)), fields);
  request.headers.emplace_back("X-Requested-With", "XMLHttpRequest");
  auto response = client.value().send(request);
  if (!response) return fail("Could not reach RhythmVerse: " + response.error());
  // A reachable server that answers with a non-success status is an error carrying that status
  // code.
  if (!is_success(response.value()))
    return fail("RhythmVerse search failed (HTTP " + std::to_string(response.value().status()) + ")");
  auto body = read_body(response.value());
  if (!body) return fail("Unexpected RhythmVerse response: " + body.error());
  // The configured RhythmVerse host is the origin handed to each item's mapping.
  return parse_rhythmverse_search(body.value(), hosts.rhythmverse);
}

}  // namespace brevanta
