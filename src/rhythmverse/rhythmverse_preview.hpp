#pragma once
// Previewing a RhythmVerse file: it is downloaded (up to a ceiling), installed
// into a private temporary folder, and the first song found there is previewed
// the way a library song is. The folder is removed afterwards.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "mogg/preview_files.hpp"
#include "online/hosts.hpp"

namespace brevanta {

inline constexpr uint64_t kRhythmVersePreviewLimit = uint64_t{128} << 20;

// Never fails: anything that goes wrong gives the empty preview. The folder is
// "brevanta-preview-{pid}-{n}" under `temp_root`, n the first number whose
// folder could be made new, so concurrent previews never share one and an
// existing entry (a stale folder, someone else's link) is never used.
Preview rhythmverse_preview(const Hosts& hosts, std::string_view download_url, const std::filesystem::path& temp_root);

}  // namespace brevanta
