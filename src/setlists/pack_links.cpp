/*
 * Sorts a pack link into the kind of fetch it needs, using substring tests on its lower-cased
 * text. It also pulls a Drive folder's id out of a link, scans a folder page for runs that could
 * be file ids, and cleans a pack label into a file name. The functions share no state.
 */
#include "setlists/pack_links.hpp"

#include <array>
#include <unordered_set>

#include "online/hosts.hpp"
#include "online/install_names.hpp"
#include "song/metadata.hpp"

namespace brevanta {
namespace {

// Inclusive bounds on a candidate's length, so a run of 24 or 51 id characters is dropped.
constexpr size_t kMinCandidate = 25;
constexpr size_t kMaxCandidate = 50;
constexpr size_t kPackNameChars = 120;

bool is_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool is_direct_file(std::string_view lowered) {
  // The endings are tested only on the part before the first ? or #, so "x/song.zip?dl=1" is
  // direct while "x/page?f=song.zip" is not; with neither mark the whole link is tested.
  const size_t cut = lowered.find_first_of("?#");
  const std::string_view path = lowered.substr(0, cut);
  constexpr std::array<std::string_view, 4> kEndings{".zip", ".sng", ".7z", ".rar"};
  for (auto ending : kEndings) {
    if (path.ends_with(ending)) return true;
  }
  return false;
}

}  // namespace

PackLinkKind classify_pack_link(std::string_view url) {
  const std::string lowered = lower_text(url);
  // MEGA is tested first, so a link that carries both MEGA and Drive host text still goes to the
  // browser.
  if (contains(lowered, host_text::kMega) || contains(lowered, host_text::kMegaOldLabels)) return PackLinkKind::Mega;
  if (contains(lowered, host_text::kDriveLabels) || contains(lowered, host_text::kDocsLabels)) {
    return contains(lowered, "/folders/") ? PackLinkKind::DriveFolder : PackLinkKind::DriveFile;
  }
  if (contains(lowered, host_text::kMediafire)) return PackLinkKind::Mediafire;
  if (is_direct_file(lowered)) return PackLinkKind::Direct;
  return PackLinkKind::Other;
}

std::string drive_folder_id(std::string_view url) {
  constexpr std::string_view kMarker = "/folders/";
  const size_t at = url.find(kMarker);
  if (at == std::string_view::npos) return {};
  size_t end = at + kMarker.size();
  while (end < url.size() && is_id_char(url[end])) ++end;
  // For "…/folders/AbC_1?x=y" the scan stops at "?" and yields "AbC_1"; a link that ends right
  // after the marker yields an empty id.
  return std::string(url.substr(at + kMarker.size(), end - at - kMarker.size()));
}

std::vector<std::string> drive_folder_candidates(std::string_view page, std::string_view folder_id) {
  std::vector<std::string> candidates;
  std::unordered_set<std::string_view> seen;
  for (size_t i = 0; i < page.size();) {
    if (!is_id_char(page[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < page.size() && is_id_char(page[end])) ++end;
    const std::string_view run = page.substr(i, end - i);
    i = end;
    if (run.size() < kMinCandidate || run.size() > kMaxCandidate || run == folder_id) continue;
    // seen holds views into page, which outlives the loop; a repeated run keeps the place of its
    // first occurrence.
    if (seen.insert(run).second) candidates.emplace_back(run);
  }
  return candidates;
}

std::string pack_file_name(std::string_view label) { return clean_file_name(label, "pack", kPackNameChars); }

}  // namespace brevanta
