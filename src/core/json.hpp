#pragma once
// JSON on top of RapidJSON: strict whole-document parsing, typed field reading
// that rejects wrong types and repeated keys, and the two output layouts
// (compact for answers, two-space pretty for state files).
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace brevanta::json {

using Value = rapidjson::Value;
using Document = rapidjson::Document;
using Compact = rapidjson::Writer<rapidjson::StringBuffer>;
using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Deepest nesting of arrays and objects any reader accepts. Writing or copying
// a value walks it recursively, so a deeper document is refused before it is
// built, whatever it came from.
inline constexpr size_t kMaxDepth = 512;

// One JSON value followed by nothing but white space, nested at most kMaxDepth
// deep; UTF-8 is validated. The error reads "<what> (at byte N)".
Result<Document> read(std::string_view text);
// The same without the error text.
std::optional<Document> parse(std::string_view text);

// The parser turns an escaped lone surrogate ("\udc00") into bytes that are
// no UTF-8, and the writer copies them as they are; such text would not read
// back (the parser validates UTF-8) nor cross into the pages. Written text
// gets U+FFFD for them instead. Invalid bytes only ever sit inside strings,
// so the JSON stays well-formed.
std::string valid_utf8_text(std::string_view written);

template <class Fn>
std::string compact(Fn&& write) {
  rapidjson::StringBuffer sb;
  Compact w(sb);
  write(w);
  return valid_utf8_text({sb.GetString(), sb.GetSize()});
}

template <class Fn>
std::string pretty(Fn&& write) {
  rapidjson::StringBuffer sb;
  Pretty w(sb);
  w.SetIndent(' ', 2);
  write(w);
  return valid_utf8_text({sb.GetString(), sb.GetSize()});
}

template <class W>
void string(W& w, std::string_view s) {
  w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

template <class W>
void key(W& w, std::string_view k) {
  w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
}

template <class W>
void optional_string(W& w, const std::optional<std::string>& s) {
  if (s)
    string(w, *s);
  else
    w.Null();
}

template <class W>
void string_array(W& w, const std::vector<std::string>& items) {
  w.StartArray();
  for (const auto& s : items) string(w, s);
  w.EndArray();
}

// Shortest text that reads back as the same single-precision value, keeping a
// ".0" on integral values; non-finite values are written as null.
std::string float_text(float v);

template <class W>
void single_float(W& w, float v) {
  const std::string t = float_text(v);
  w.RawValue(t.data(), t.size(), t == "null" ? rapidjson::kNullType : rapidjson::kNumberType);
}

// Writes text that is already JSON (kept as the pages sent it) into a writer,
// in the writer's own layout.
template <class W>
void raw_json(W& w, const std::string& json_text) {
  if (auto d = read(json_text))
    d.value().Accept(w);
  else
    w.Null();
}

std::string to_compact(const Value& v);

// Reads the known members of one object. Absent members leave their target
// alone; a member of the wrong type or one that appears twice makes the whole
// reader fail. Unknown members are ignored.
class ObjectReader {
 public:
  explicit ObjectReader(const Value& v) : obj_(v), ok_(v.IsObject()) {}

  bool ok() const { return ok_; }
  // The member, or null when absent (or when the reader already failed).
  const Value* find(std::string_view name);
  bool has(std::string_view name) { return find(name) != nullptr; }

  void text(std::string_view name, std::string& out);
  void optional_text(std::string_view name, std::optional<std::string>& out);
  void text_list(std::string_view name, std::vector<std::string>& out);
  void u64(std::string_view name, uint64_t& out);
  void u32(std::string_view name, uint32_t& out);
  void i32(std::string_view name, int32_t& out);
  void boolean(std::string_view name, bool& out);
  void single(std::string_view name, float& out);
  // Custom members: the function returns false to fail the reader.
  template <class Fn>
  void custom(std::string_view name, Fn&& fn) {
    if (const Value* v = find(name)) {
      if (!fn(*v)) ok_ = false;
    }
  }
  void fail() { ok_ = false; }

 private:
  const Value& obj_;
  bool ok_;
};

// Each element read with `read_one`; any failure fails the whole list.
template <class T, class Fn>
std::optional<std::vector<T>> read_list(const Value& v, Fn&& read_one) {
  if (!v.IsArray()) return std::nullopt;
  std::vector<T> out;
  out.reserve(v.Size());
  for (const auto& item : v.GetArray()) {
    auto one = read_one(item);
    if (!one) return std::nullopt;
    out.push_back(std::move(*one));
  }
  return out;
}

bool read_text(const Value& v, std::string& out);

}  // namespace brevanta::json
