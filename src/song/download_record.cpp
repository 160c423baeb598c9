/*
 * Reads a JSON list of download records; an item without "path", or one whose reader reports an
 * error, yields no record.
 */
#include "song/download_record.hpp"

namespace brevanta {

std::optional<std::vector<DownloadRecord>> read_download_records(const json::Value& v) {
  return json::read_list<DownloadRecord>(v, [](const json::Value& item) -> std::optional<DownloadRecord> {
    json::ObjectReader r(item);
    DownloadRecord d;
    if (!r.has("path")) return std::nullopt;
    r.text("md5", d.md5);
    r.text("path", d.path);
    r.text("url", d.url);
    r.text("source", d.source);
    r.text("fileName", d.fileName);
    if (!r.ok()) return std::nullopt;
    return d;
  });
}

}  // namespace brevanta
