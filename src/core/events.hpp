#pragma once
// How work below the command layer reports events to the pages.
#include <functional>
#include <string>
#include <string_view>

namespace brevanta {

// Delivers an event to every page; callable from any thread.
using EmitEvent = std::function<void(std::string_view name, std::string payload_json)>;

}  // namespace brevanta
