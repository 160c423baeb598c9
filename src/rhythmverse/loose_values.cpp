/*
 * Reads loosely typed JSON values. member finds a field by scanning every member, loose_text turns
 * strings and numbers into text, and loose_integer accepts JSON integers or strictly formatted
 * digit strings. Anything missing or unusable comes back as null or nullopt.
 */
#include "rhythmverse/loose_values.hpp"

#include <charconv>

namespace brevanta::rv {

const json::Value* member(const json::Value* object, std::string_view name) {
  if (!object || !object->IsObject()) return nullptr;
  const json::Value* found = nullptr;
  // The scan does not stop at the first match, so a repeated name yields its last value.
  for (const auto& m : object->GetObject()) {
    if (std::string_view(m.name.GetString(), m.name.GetStringLength()) == name) found = &m.value;
  }
  return found;
}

std::optional<std::string> loose_text(const json::Value* v) {
  if (!v) return std::nullopt;
  if (v->IsString()) {
    // An empty string counts as missing, so a caller's fallback source is tried.
    if (v->GetStringLength() == 0) return std::nullopt;
    return std::string(v->GetString(), v->GetStringLength());
  }
  // Int64 is checked first; only values above INT64_MAX reach the Uint64 branch.
  if (v->IsInt64()) return std::to_string(v->GetInt64());
  if (v->IsUint64()) return std::to_string(v->GetUint64());
  if (v->IsNumber()) {
    char buf[64];
    // to_chars without a precision gives the shortest round-trip text, so 2.5 becomes "2.5".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v->GetDouble());
    if (ec != std::errc()) return std::nullopt;
    return std::string(buf, end);
  }
  return std::nullopt;
}

std::optional<int64_t> loose_integer(const json::Value* v) {
  if (!v) return std::nullopt;
  // JSON doubles and unsigned values above INT64_MAX are neither Int64 nor strings, so they are
  // missing.
  if (v->IsInt64()) return v->GetInt64();
  if (!v->IsString()) return std::nullopt;
  std::string_view text(v->GetString(), v->GetStringLength());
  // from_chars takes a minus but no plus; one sign at most.
  const bool plus = text.starts_with('+');
  if (plus) text.remove_prefix(1);
  // "", "+" and "+-5" are rejected here; "-5" passes through to from_chars.
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "12a" and " 12" fail; an overflow shows up as
  // result_out_of_range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace brevanta::rv
