#pragma once
// Turns library folders into songs: a single-threaded walk that looks at names
// only, then a parallel read of every candidate, results in walk order.
#include <filesystem>
#include <string>
#include <vector>

#include "core/events.hpp"
#include "song/song.hpp"

namespace brevanta {

enum class CandidateKind { Folder, Sng, Package };

struct ScanCandidate {
  std::filesystem::path path;
  std::string source;
  CandidateKind kind;
};

std::vector<ScanCandidate> collect_candidates(const std::vector<std::string>& library_folders);

std::vector<Song> read_candidate(const ScanCandidate& candidate);

// Sends "scan-progress" once the walk is done, then after every 32nd
// candidate read and after the last one.
std::vector<Song> scan_library_folders(const std::vector<std::string>& library_folders, const EmitEvent& emit);

// Reads candidates in parallel, keeping their order; `after_each` runs on the
// worker that read candidate i.
template <class AfterEach>
std::vector<Song> read_candidates(const std::vector<ScanCandidate>& candidates, AfterEach&& after_each);

}  // namespace brevanta

#include "library/scanner_read.hpp"
