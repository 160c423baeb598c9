/*
 * Reads typed values from one command's JSON argument object. Each getter finds the key and checks
 * its JSON type. On failure it builds the page text through missing or invalid, with describe
 * naming what was actually given. scalar holds the shared find, check and report path;
 * text_or_null and text_list do their own because absence and arrays are handled differently.
 */
#include "commands/args.hpp"

#include <charconv>

namespace brevanta {

const json::Value* Args::find(std::string_view key) const {
  // A non-object argument makes every key count as missing.
  if (!object_.IsObject()) return nullptr;
  // The key is looked up by length, so it need not be NUL-terminated.
  const auto it = object_.FindMember(json::Value(key.data(), static_cast<rapidjson::SizeType>(key.size())));
  return it == object_.MemberEnd() ? nullptr : &it->value;
}

Error Args::missing(std::string_view key) const {
  return fail("command " + std::string(command_) + " missing required key " + std::string(key));
}

Error Args::invalid(std::string_view key, const std::string& description) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + description);
}

// Integers are tried as Int64 first so negatives print signed, then as Uint64 for values above
// INT64_MAX; any other number is a double in shortest form, e.g. 1.5 gives "invalid type: floating
// point `1.5`".
std::string Args::describe(const json::Value& v) {
  if (v.IsNull()) return "invalid type: null";
  if (v.IsBool()) return std::string("invalid type: boolean `") + (v.GetBool() ? "true" : "false") + "`";
  // The string is shown in JSON form, quotes and escapes included.
  if (v.IsString()) return "invalid type: string " + json::to_compact(v);
  if (v.IsArray()) return "invalid type: sequence";
  if (v.IsObject()) return "invalid type: map";
  if (v.IsInt64()) return "invalid value: integer `" + std::to_string(v.GetInt64()) + "`";
  if (v.IsUint64()) return "invalid value: integer `" + std::to_string(v.GetUint64()) + "`";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.GetDouble());
  return "invalid type: floating point `" + std::string(buf, end) + "`";
}

template <class T, class Check>
Result<T> Args::scalar(std::string_view key, const char* expected, Check&& check) const {
  const json::Value* v = find(key);
  if (!v) return missing(key);
  std::optional<T> value = check(*v);
  if (!value) return invalid(key, describe(*v) + ", expected " + expected);
  return *value;
}

Result<std::string> Args::text(std::string_view key) const {
  return scalar<std::string>(key, "a string", [](const json::Value& v) -> std::optional<std::string> {
    if (!v.IsString()) return std::nullopt;
    return std::string(v.GetString(), v.GetStringLength());
  });
}

Result<std::optional<std::string>> Args::text_or_null(std::string_view key) const {
  const json::Value* v = find(key);
  // Unlike text, a missing key is not an error here.
  if (!v || v->IsNull()) return std::optional<std::string>{};
  if (!v->IsString()) return invalid(key, describe(*v) + ", expected a string");
  return std::optional<std::string>(std::string(v->GetString(), v->GetStringLength()));
}

Result<uint32_t> Args::u32(std::string_view key) const {
  return scalar<uint32_t>(key, "u32", [](const json::Value& v) -> std::optional<uint32_t> {
    // IsUint rejects negatives, values above 4294967295 and numbers parsed as doubles such as 3.0.
    if (!v.IsUint()) return std::nullopt;
    return v.GetUint();
  });
}

Result<uint64_t> Args::u64(std::string_view key) const {
  return scalar<uint64_t>(key, "u64", [](const json::Value& v) -> std::optional<uint64_t> {
    if (!v.IsUint64()) return std::nullopt;
    return v.GetUint64();
  });
}

Result<float> Args::number(std::string_view key) const {
  return scalar<float>(key, "f32", [](const json::Value& v) -> std::optional<float> {
    // Any JSON number is narrowed to float, so 16777217 becomes 16777216.
    if (!v.IsNumber()) return std::nullopt;
    return static_cast<float>(v.GetDouble());
  });
}

Result<bool> Args::boolean(std::string_view key) const {
  return scalar<bool>(key, "a boolean", [](const json::Value& v) -> std::optional<bool> {
    if (!v.IsBool()) return std::nullopt;
    return v.GetBool();
  });
}

Result<std::vector<std::string>> Args::text_list(std::string_view key) const {
  const json::Value* v = find(key);
  if (!v) return missing(key);
  if (!v->IsArray()) return invalid(key, describe(*v) + ", expected a sequence");
  std::vector<std::string> out;
  out.reserve(v->Size());
  for (const auto& item : v->GetArray()) {
    // The first non-string element fails the whole list, and the message describes only that
    // element.
    if (!item.IsString()) return invalid(key, describe(item) + ", expected a string");
    out.emplace_back(item.GetString(), item.GetStringLength());
  }
  return out;
}

}  // namespace brevanta
