#pragma once
// Installing the files of a setlist pack into a library folder. 7z and RAR
// packs are unpacked here, into a folder named after the pack; everything
// else goes through the download installer.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "online/install.hpp"
#include "online/progress.hpp"
#include "song/song.hpp"

namespace brevanta {

struct PackFile {
  std::string label;       // the pack's name, or "{name} ({k})" for the k-th file of a Drive folder
  std::string_view bytes;  // held by the caller (a mapped download)
};

struct PackInstall {
  std::vector<Song> songs;
  std::optional<std::string> note;  // the first problem that did not end the install
};

// Empty files and HTML pages are skipped. Announces `extracting` once when
// any file is an archive. Errors: a failed write of a 7z/RAR file, or an
// error of the download installer; files written before it stay.
Result<PackInstall> install_pack_files(std::span<const PackFile> files, const std::filesystem::path& dest,
                                       const std::string& source, const ProgressReporter& progress,
                                       const ExtractOptions& options = {});

}  // namespace brevanta
