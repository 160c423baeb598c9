/*
 * Reads every scan candidate in parallel and joins all their songs into one list in candidate
 * order.
 */
#pragma once
#include <tbb/parallel_for.h>

namespace brevanta {

template <class AfterEach>
std::vector<Song> read_candidates(const std::vector<ScanCandidate>& candidates, AfterEach&& after_each) {
  // Each candidate has its own slot, so every worker writes only index i, and the final order does
  // not depend on which read finishes first.
  std::vector<std::vector<Song>> per_candidate(candidates.size());
  tbb::parallel_for(size_t{0}, candidates.size(), [&](size_t i) {
    per_candidate[i] = read_candidate(candidates[i]);
    after_each(i, per_candidate[i]);
  });
  std::vector<Song> songs;
  size_t count = 0;
  // The sizes are counted first so the output is allocated once before the songs are moved in.
  for (const auto& list : per_candidate) count += list.size();
  songs.reserve(count);
  for (auto& list : per_candidate) {
    for (auto& s : list) songs.push_back(std::move(s));
  }
  return songs;
}

}  // namespace brevanta
