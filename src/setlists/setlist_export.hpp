#pragma once
// Exporting one stored setlist to a file in one of three formats.
#include <filesystem>
#include <string_view>

#include "core/result.hpp"
#include "library/app_state.hpp"

namespace brevanta {

enum class ExportFormat { CloneHero, Yarg, Bundle };

// "setlist" and "yarg" exactly; any other text means the bundle.
ExportFormat export_format(std::string_view format);

// Looks the setlist up ("Setlist not found"), copies its songs that are in
// the library and their download records, then writes `dest` (replacing it).
Status export_setlist(AppState& state, std::string_view setlist_id, const std::filesystem::path& dest,
                      ExportFormat format);

}  // namespace brevanta
