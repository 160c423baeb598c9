/*
 * Reads a Chorus Encore search answer into ChorusSearchResponse and writes one back as JSON.
 * Parsing runs parse_chorus_search, then read_response, then read_data, then read_chart.
 * read_chart matches each object member by name against the kFields table and hands it to that
 * entry's reader. Unknown names are skipped, while a known name given twice or of the wrong type
 * stops the whole parse. Writing runs chorus_search_json, then write_chart, which emits every
 * field with null for empty optionals.
 */
#include "chorus/chorus_chart.hpp"

#include <bitset>

#include "core/json.hpp"

namespace brevanta {
namespace {

using json::Value;

// One known field of a chart: how to read it; false when the type is wrong.
struct Field {
  // Compared exactly, case included, against each member name of a chart object.
  std::string_view name;
  // Ends the error text "field `x` is not ..." when the reader returns false.
  std::string_view expected;
  // Stores the value into the chart; false means the JSON type did not fit and read_chart fails
  // the chart.
  bool (*read)(const Value&, ChorusChart&);
};

// One reader per optional text member, chosen by member pointer; null leaves the member empty and
// any non-string, numbers included, is rejected.
template <std::optional<std::string> ChorusChart::*M>
bool text_or_null(const Value& v, ChorusChart& c) {
  if (v.IsNull()) {
    (c.*M).reset();
    return true;
  }
  if (!v.IsString()) return false;
  c.*M = std::string(v.GetString(), v.GetStringLength());
  return true;
}

template <std::optional<bool> ChorusChart::*M>
bool bool_or_null(const Value& v, ChorusChart& c) {
  if (v.IsNull()) {
    (c.*M).reset();
    return true;
  }
  if (!v.IsBool()) return false;
  c.*M = v.GetBool();
  return true;
}

// Reader for tier I; IsInt accepts only values that fit int32_t, so 3000000000 is a type error
// while -1 is stored as given.
template <size_t I>
bool tier(const Value& v, ChorusChart& c) {
  if (v.IsNull()) {
    c.difficulties[I].reset();
    return true;
  }
  if (!v.IsInt()) return false;
  c.difficulties[I] = v.GetInt();
  return true;
}

// md5 and chartId accept no null; when absent they keep their defaults, an empty string and 0.
bool md5(const Value& v, ChorusChart& c) {
  if (!v.IsString()) return false;
  c.md5.assign(v.GetString(), v.GetStringLength());
  return true;
}

bool chart_id(const Value& v, ChorusChart& c) {
  if (!v.IsUint64()) return false;
  c.chartId = v.GetUint64();
  return true;
}

// Null is allowed here, but IsUint64 rejects negative and fractional lengths.
bool song_length(const Value& v, ChorusChart& c) {
  if (v.IsNull()) {
    c.song_length.reset();
    return true;
  }
  if (!v.IsUint64()) return false;
  c.song_length = v.GetUint64();
  return true;
}

// Null is rejected; when the member is absent the flag stays false.
bool video(const Value& v, ChorusChart& c) {
  if (!v.IsBool()) return false;
  c.hasVideoBackground = v.GetBool();
  return true;
}

constexpr std::string_view kText = "a string or null";
constexpr std::string_view kTier = "a 32-bit integer or null";

// An entry's position is its bit in read_chart's seen set; 13 named fields plus the 12 tiers make
// 25 entries.
constexpr std::array kFields{
    Field{"md5", "a string", md5},
    Field{"chartId", "an unsigned integer", chart_id},
    Field{"name", kText, text_or_null<&ChorusChart::name>},
    Field{"artist", kText, text_or_null<&ChorusChart::artist>},
    Field{"album", kText, text_or_null<&ChorusChart::album>},
    Field{"genre", kText, text_or_null<&ChorusChart::genre>},
    Field{"year", kText, text_or_null<&ChorusChart::year>},
    Field{"charter", kText, text_or_null<&ChorusChart::charter>},
    Field{"song_length", "an unsigned integer or null", song_length},
    Field{"albumArtMd5", kText, text_or_null<&ChorusChart::albumArtMd5>},
    Field{"hasVideoBackground", "a boolean", video},
    Field{"pro_drums", "a boolean or null", bool_or_null<&ChorusChart::pro_drums>},
    Field{"five_lane_drums", "a boolean or null", bool_or_null<&ChorusChart::five_lane_drums>},
    Field{kChorusDifficultyFields[0], kTier, tier<0>},
    Field{kChorusDifficultyFields[1], kTier, tier<1>},
    Field{kChorusDifficultyFields[2], kTier, tier<2>},
    Field{kChorusDifficultyFields[3], kTier, tier<3>},
    Field{kChorusDifficultyFields[4], kTier, tier<4>},
    Field{kChorusDifficultyFields[5], kTier, tier<5>},
    Field{kChorusDifficultyFields[6], kTier, tier<6>},
    Field{kChorusDifficultyFields[7], kTier, tier<7>},
    Field{kChorusDifficultyFields[8], kTier, tier<8>},
    Field{kChorusDifficultyFields[9], kTier, tier<9>},
    Field{kChorusDifficultyFields[10], kTier, tier<10>},
    Field{kChorusDifficultyFields[11], kTier, tier<11>},
};

// A view into the parsed document, valid only while that document lives.
std::string_view name_of(const Value& member_name) { return {member_name.GetString(), member_name.GetStringLength()}; }

// position is the chart's index in data and feeds only the error text, e.g. "chart 3: field `name`
// is not a string or null".
Result<ChorusChart> read_chart(const Value& v, size_t position) {
  const std::string where = "chart " + std::to_string(position);
  if (!v.IsObject()) return fail(where + " is not an object");
  ChorusChart chart;
  // Unknown members are never marked, so only known fields are checked for repeats.
  std::bitset<kFields.size()> seen;
  for (const auto& m : v.GetObject()) {
    const std::string_view name = name_of(m.name);
    for (size_t i = 0; i < kFields.size(); ++i) {
      if (kFields[i].name != name) continue;
      if (seen[i]) return fail(where + ": duplicate field `" + std::string(name) + "`");
      seen[i] = true;
      if (!kFields[i].read(m.value, chart))
        return fail(where + ": field `" + std::string(name) + "` is not " + std::string(kFields[i].expected));
      // Table names are distinct, so the first match is the only one.
      break;
    }
  }
  return chart;
}

Status read_data(const Value& v, ChorusSearchResponse& out) {
  if (!v.IsArray()) return fail("`data` is not an array");
  out.data.reserve(v.Size());
  for (const auto& item : v.GetArray()) {
    // The current size is the index of the chart about to be read, so chart numbers in errors
    // count from 0.
    auto chart = read_chart(item, out.data.size());
    if (!chart) return fail(chart.error());
    out.data.push_back(std::move(chart.value()));
  }
  return {};
}

Status read_found(const Value& v, ChorusSearchResponse& out) {
  if (!v.IsUint64()) return fail("`found` is not an unsigned integer");
  out.found = v.GetUint64();
  return {};
}

// The array form needs exactly two elements, data then found; in the object form other members are
// ignored, and a missing data or found leaves an empty list or 0.
Result<ChorusSearchResponse> read_response(const Value& top) {
  ChorusSearchResponse out;
  if (top.IsArray()) {
    if (top.Size() != 2) return fail("expected an array of two elements, found " + std::to_string(top.Size()));
    if (auto s = read_data(top[0], out); !s) return fail(s.error());
    if (auto s = read_found(top[1], out); !s) return fail(s.error());
    return out;
  }
  if (!top.IsObject()) return fail("expected an object or an array");
  bool seen_data = false, seen_found = false;
  for (const auto& m : top.GetObject()) {
    const std::string_view name = name_of(m.name);
    const bool is_data = name == "data";
    if (!is_data && name != "found") continue;
    // A reference to the matching flag lets one duplicate check serve both names.
    bool& seen = is_data ? seen_data : seen_found;
    if (seen) return fail("duplicate field `" + std::string(name) + "`");
    seen = true;
    const Status s = is_data ? read_data(m.value, out) : read_found(m.value, out);
    if (!s) return fail(s.error());
  }
  return out;
}

template <class W>
void write_chart(W& w, const ChorusChart& c) {
  using namespace json;
  const auto opt_u64 = [&](const std::optional<uint64_t>& v) { v ? w.Uint64(*v) : w.Null(); };
  const auto opt_bool = [&](const std::optional<bool>& v) { v ? w.Bool(*v) : w.Null(); };
  w.StartObject();
  key(w, "md5"), string(w, c.md5);
  key(w, "chartId"), w.Uint64(c.chartId);
  key(w, "name"), optional_string(w, c.name);
  key(w, "artist"), optional_string(w, c.artist);
  key(w, "album"), optional_string(w, c.album);
  key(w, "genre"), optional_string(w, c.genre);
  key(w, "year"), optional_string(w, c.year);
  key(w, "charter"), optional_string(w, c.charter);
  key(w, "song_length"), opt_u64(c.song_length);
  key(w, "albumArtMd5"), optional_string(w, c.albumArtMd5);
  key(w, "hasVideoBackground"), w.Bool(c.hasVideoBackground);
  key(w, "pro_drums"), opt_bool(c.pro_drums);
  key(w, "five_lane_drums"), opt_bool(c.five_lane_drums);
  // Tiers are written in kChorusDifficultyFields order, each as an integer or null.
  for (size_t i = 0; i < kChorusDifficultyFields.size(); ++i) {
    key(w, kChorusDifficultyFields[i]);
    c.difficulties[i] ? w.Int(*c.difficulties[i]) : w.Null();
  }
  w.EndObject();
}

}  // namespace

// Syntax errors come from json::read, shape errors from read_response.
Result<ChorusSearchResponse> parse_chorus_search(std::string_view body) {
  const auto doc = json::read(body);
  if (!doc) return fail(doc.error());
  return read_response(doc.value());
}

// found is always written before data, whatever order the answer used.
std::string chorus_search_json(const ChorusSearchResponse& response) {
  return json::compact([&](json::Compact& w) {
    w.StartObject();
    json::key(w, "found"), w.Uint64(response.found);
    json::key(w, "data");
    w.StartArray();
    for (const auto& chart : response.data) write_chart(w, chart);
    w.EndArray();
    w.EndObject();
  });
}

}  // namespace brevanta
