#pragma once
// The user's copy of the catalog, setlist-catalog.json in the config folder.
#include <filesystem>
#include <mutex>

#include "setlists/catalog.hpp"

namespace brevanta {

inline constexpr const char* kCatalogFile = "setlist-catalog.json";

// Reads the user's file, merges the defaults into it and writes the result
// back (on every call). Nothing here fails: an unreadable file counts as empty
// lists. The user's edits are never lost: a file that does not parse is first
// renamed to setlist-catalog.unreadable-<local date and time>.json, and a file
// that exists but cannot be read, or cannot be set aside, is not rewritten.
Catalog sync_user_catalog(const std::filesystem::path& config_dir, std::mutex& writer, const Catalog& defaults);

}  // namespace brevanta
