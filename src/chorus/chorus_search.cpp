/*
 * Builds the JSON body for a Chorus Encore search, posts it to the search API and parses the
 * answer into ChorusSearchResponse.
 */
#include "chorus/chorus_search.hpp"

#include "core/json.hpp"
#include "online/http_client.hpp"
#include "song/metadata.hpp"

namespace brevanta {

std::string chorus_search_body(const ChorusSearch& search) {
  const std::string_view query = trim_text(search.query);
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    // A blank or whitespace-only query is sent as "*".
    json::key(w, "search"), json::string(w, query.empty() ? "*" : query);
    json::key(w, "per_page"), w.Uint(25);
    // Page 0 is sent as 1; other pages go out unchanged.
    json::key(w, "page"), w.Uint(search.page == 0 ? 1 : search.page);
    json::key(w, "instrument");
    // An absent instrument and an empty one both send null.
    if (search.instrument && !search.instrument->empty())
      json::string(w, *search.instrument);
    else
      w.Null();
    json::key(w, "difficulty"), w.Null();
    json::key(w, "drumType"), w.Null();
    json::key(w, "drumsReviewed"), w.Bool(true);
    json::key(w, "sort"), w.Null();
    json::key(w, "source"), json::string(w, "bridge");
    w.EndObject();
  });
}

Result<ChorusSearchResponse> run_chorus_search(const Hosts& hosts, const ChorusSearch& search) {
  auto client = HttpClient::make(HttpProfile::Plain);
  if (!client) return fail(client.error());
  // Transport failure, non-success status, an unreadable body and an unparsable answer each get
  // their own message prefix.
  auto response = client.value().send(http_post_json(hosts.chorus_api + "/search", chorus_search_body(search)));
  if (!response) return fail("Could not reach Chorus Encore: " + response.error());
  if (!is_success(response.value()))
    return fail("Chorus Encore search failed (HTTP " + std::to_string(response.value().status()) + ")");
  auto body = read_body(response.value());
  if (!body) return fail("Unexpected response from Chorus Encore: " + body.error());
  auto parsed = parse_chorus_search(body.value());
  if (!parsed) return fail("Unexpected response from Chorus Encore: " + parsed.error());
  return parsed;
}

}  // namespace brevanta
