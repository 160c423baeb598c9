/*
 * JSON reading and writing on top of RapidJSON. read first runs a cheap bracket count to refuse
 * documents nested too deep, then parses iteratively with UTF-8 validation and turns errors into
 * text with a byte offset. ObjectReader pulls known members into typed targets. It fails as a
 * whole on the first wrong type or repeated key, and every typed reader goes through custom and
 * find. Written text is passed through valid_utf8_text and floats through float_text so that
 * output reads back.
 */
#include "core/json.hpp"

#include <rapidjson/error/en.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "core/text_utf8.hpp"

namespace brevanta::json {

namespace {

// Where the first array or object deeper than kMaxDepth opens, if one does.
// Brackets inside strings do not count; text that is no JSON fails the parse
// anyway, so the count only has to be right for JSON.
std::optional<size_t> too_deep_at(std::string_view text) {
  // Counts depth while skipping string contents; escapes are tracked so that \" does not end a
  // string.
  size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The index reported is the bracket that first goes beyond the limit: with a limit of 512,
      // the 513th nested '[' in "[[[..." is at byte 512.
      if (++depth > kMaxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closer with nothing open is ignored rather than driving the count below zero; the parse
      // rejects such text anyway.
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<Document> read(std::string_view text) {
  if (const auto at = too_deep_at(text))
    return fail("nested more than " + std::to_string(kMaxDepth) + " levels deep (at byte " + std::to_string(*at) + ")");
  Document d;
  // The iterative parser uses no recursion, so depth within the limit cannot exhaust the stack
  // while parsing.
  constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  d.Parse<flags>(text.data(), text.size());
  if (d.HasParseError())
    return fail(std::string(rapidjson::GetParseError_En(d.GetParseError())) + " (at byte " +
                std::to_string(d.GetErrorOffset()) + ")");
  return d;
}

std::optional<Document> parse(std::string_view text) {
  auto d = read(text);
  if (!d) return std::nullopt;
  return std::move(d).value();
}

std::string valid_utf8_text(std::string_view written) {
  return is_valid_utf8(written) ? std::string(written) : utf8_repair(written);
}

std::string float_text(float v) {
  // NaN and both infinities have no JSON number form, so they become null.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string t(buf, end);
  // to_chars gives the shortest round-trip form, which can look like an integer: 1.0f gives "1"
  // and becomes "1.0", while 1e20f gives "1e+20" and is kept as it is.
  if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
  return t;
}

std::string to_compact(const Value& v) {
  return compact([&](Compact& w) { v.Accept(w); });
}

const Value* ObjectReader::find(std::string_view name) {
  // Once the reader has failed, every lookup answers absent, so the later typed reads leave their
  // targets alone.
  if (!ok_) return nullptr;
  const Value* found = nullptr;
  for (const auto& m : obj_.GetObject()) {
    if (std::string_view(m.name.GetString(), m.name.GetStringLength()) != name) continue;
    // Every member is scanned, even after a match, so that a repeated key is seen: it fails the
    // reader and hides both values.
    if (found) {
      ok_ = false;
      return nullptr;
    }
    found = &m.value;
  }
  return found;
}

bool read_text(const Value& v, std::string& out) {
  if (!v.IsString()) return false;
  out.assign(v.GetString(), v.GetStringLength());
  return true;
}

void ObjectReader::text(std::string_view name, std::string& out) {
  custom(name, [&](const Value& v) { return read_text(v, out); });
}

void ObjectReader::optional_text(std::string_view name, std::optional<std::string>& out) {
  custom(name, [&](const Value& v) {
    // An explicit null clears the target, while an absent member leaves it as it was; any other
    // type fails the reader.
    if (v.IsNull()) {
      out.reset();
      return true;
    }
    std::string s;
    if (!read_text(v, s)) return false;
    out = std::move(s);
    return true;
  });
}

void ObjectReader::text_list(std::string_view name, std::vector<std::string>& out) {
  custom(name, [&](const Value& v) {
    auto list = read_list<std::string>(v, [](const Value& item) -> std::optional<std::string> {
      std::string s;
      if (!read_text(item, s)) return std::nullopt;
      return s;
    });
    if (!list) return false;
    out = std::move(*list);
    return true;
  });
}

void ObjectReader::u64(std::string_view name, uint64_t& out) {
  custom(name, [&](const Value& v) {
    // Negative and fractional numbers are rejected, so they fail the reader rather than wrapping
    // or being truncated.
    if (!v.IsUint64()) return false;
    out = v.GetUint64();
    return true;
  });
}

void ObjectReader::u32(std::string_view name, uint32_t& out) {
  custom(name, [&](const Value& v) {
    if (!v.IsUint()) return false;
    out = v.GetUint();
    return true;
  });
}

void ObjectReader::i32(std::string_view name, int32_t& out) {
  custom(name, [&](const Value& v) {
    if (!v.IsInt()) return false;
    out = v.GetInt();
    return true;
  });
}

void ObjectReader::boolean(std::string_view name, bool& out) {
  custom(name, [&](const Value& v) {
    if (!v.IsBool()) return false;
    out = v.GetBool();
    return true;
  });
}

void ObjectReader::single(std::string_view name, float& out) {
  custom(name, [&](const Value& v) {
    if (!v.IsNumber()) return false;
    // A number no float can hold is of the wrong type: converting it would be
    // undefined, and the infinity it became was written back as null, which
    // then cost the whole file at the next start.
    const double d = v.GetDouble();
    // Written as a negated comparison so that NaN, which compares false, is rejected along with
    // values outside float's range.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
  });
}

}  // namespace brevanta::json
