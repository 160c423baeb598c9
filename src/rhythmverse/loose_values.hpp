#pragma once
// RhythmVerse's records are loosely typed: the same field arrives as a string
// in one record and as a number in the next. These readers take what can be
// used and treat everything else as missing, so the next source is tried.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace brevanta::rv {

// The member of an object (the last one when repeated); null when `object` is
// null, not an object, or has no such member.
const json::Value* member(const json::Value* object, std::string_view name);

// A non-empty string as it is; a number as its decimal text (integers as
// plain digits, others in their shortest form); anything else is missing.
std::optional<std::string> loose_text(const json::Value* v);

// A JSON integer within the signed 64-bit range, or a string of ASCII digits
// with an optional sign and nothing else (no overflow); anything else is
// missing, fractional numbers included.
std::optional<int64_t> loose_integer(const json::Value* v);

}  // namespace brevanta::rv
