/*
 * Classifies downloaded bytes by fixed leading signatures only; nothing past the first few bytes
 * is looked at.
 */
#include "online/file_kind.hpp"

namespace brevanta {

bool looks_like_html(std::string_view data) {
  if (data.size() > 8 && (data.starts_with("<!DOCTYPE") || data.starts_with("<!doctype"))) return true;
  return data.size() >= 5 && (data.starts_with("<html") || data.starts_with("<HTML"));
}

// Each test is an exact prefix match on a fixed byte sequence, so a buffer shorter than the
// sequence fails it.
bool has_zip_signature(std::string_view data) { return data.starts_with(std::string_view("PK\x03\x04", 4)); }
bool has_7z_signature(std::string_view data) { return data.starts_with(std::string_view("7z\xBC\xAF\x27\x1C", 6)); }
bool has_rar_signature(std::string_view data) { return data.starts_with(std::string_view("Rar!\x1A\x07", 6)); }

bool has_archive_signature(std::string_view data) {
  return has_zip_signature(data) || has_7z_signature(data) || has_rar_signature(data);
}

DownloadKind download_kind(std::string_view data) {
  // Three bytes or fewer are plain at once. Otherwise the first matching signature wins, ZIP
  // before the rest, and a buffer matching none falls through to Plain.
  if (data.size() <= 3) return DownloadKind::Plain;
  if (has_zip_signature(data)) return DownloadKind::Zip;
  if (data.starts_with("SNGPKG")) return DownloadKind::Sng;
  if (data.starts_with("CON ") || data.starts_with("LIVE") || data.starts_with("PIRS")) return DownloadKind::Stfs;
  if (has_7z_signature(data)) return DownloadKind::SevenZip;
  if (has_rar_signature(data)) return DownloadKind::Rar;
  return DownloadKind::Plain;
}

}  // namespace brevanta
