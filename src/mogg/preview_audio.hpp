#pragma once
// The preview of one library song: its stems as stored (song folders and .sng
// files) or a WAV excerpt rendered from the MOGG of a Rock Band package.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "mogg/preview_files.hpp"

namespace brevanta {

// Never fails: anything that cannot be read leaves the preview without URLs.
// Folder and .sng stems start playing at `start_ms`; an excerpt already starts
// there and plays from 0.
Preview preview_audio(const std::filesystem::path& path, uint64_t start_ms);

// The parts, for callers that already know what the path is.
Preview folder_preview(const std::filesystem::path& folder, uint64_t start_ms);
Preview sng_preview(const std::filesystem::path& file, uint64_t start_ms);
// The first .mogg file of a package held in memory.
Preview package_preview(std::string_view package_bytes, uint64_t start_ms);

}  // namespace brevanta
