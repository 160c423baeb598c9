#pragma once
// Converts one command's argument object, producing the texts the pages show
// for a missing key or a value of the wrong type.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace brevanta {

class Args {
 public:
  Args(std::string_view command, const json::Value& object) : command_(command), object_(object) {}

  Result<std::string> text(std::string_view key) const;
  // Absent and null both mean none.
  Result<std::optional<std::string>> text_or_null(std::string_view key) const;
  Result<uint32_t> u32(std::string_view key) const;
  Result<uint64_t> u64(std::string_view key) const;
  Result<float> number(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::vector<std::string>> text_list(std::string_view key) const;
  // A record: `read` returns nothing when the value does not fit.
  template <class T, class Reader>
  Result<T> record(std::string_view key, std::string_view expected, Reader&& read) const {
    const json::Value* v = find(key);
    if (!v) return missing(key);
    std::optional<T> value = read(*v);
    if (!value) return invalid(key, describe(*v) + ", expected " + std::string(expected));
    return std::move(*value);
  }

  Error missing(std::string_view key) const;
  Error invalid(std::string_view key, const std::string& description) const;
  static std::string describe(const json::Value& v);

 private:
  const json::Value* find(std::string_view key) const;
  template <class T, class Check>
  Result<T> scalar(std::string_view key, const char* expected, Check&& check) const;

  std::string_view command_;
  const json::Value& object_;
};

}  // namespace brevanta
