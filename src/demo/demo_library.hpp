#pragma once
// A small library of generated songs of every stored kind (song folders, a
// .sng container, a Rock Band package holding two songs) and a config folder
// that points at it, so the app can be tried without songs of one's own.
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace brevanta::demo {

// Writes the songs into `folder` (created if needed).
Status write_demo_library(const std::filesystem::path& folder);

// Scans `library` with the real scanner and writes settings.json (library
// folder), library.json (the scan) and setlists.json (one hand-made setlist,
// one built from rules) into `config_dir`.
Status write_demo_config(const std::filesystem::path& config_dir, const std::filesystem::path& library);

// A fresh private folder for one demo run: under `runtime_dir` when that is an
// absolute path to a folder (XDG_RUNTIME_DIR), else under /tmp.
Result<std::filesystem::path> create_demo_root(const std::optional<std::string>& runtime_dir);

// Both, under `root`: the songs in root/"Demo Songs" and the config folder as
// the app resolves it with XDG_CONFIG_HOME set to `root`.
Status prepare_demo(const std::filesystem::path& root);

}  // namespace brevanta::demo
