/*
 * Opens a byte string as a ZIP in memory and collects each member's path, modification time and
 * full contents in archive order, for tests to compare.
 */
#pragma once
// Reads a ZIP back with libarchive: member names, times and contents in order.
#include <archive.h>
#include <archive_entry.h>

#include <ctime>
#include <string>
#include <vector>

namespace brevanta::test {

struct ZipMember {
  std::string name;
  std::time_t mtime = 0;
  std::string data;
};

inline std::vector<ZipMember> read_zip(const std::string& bytes) {
  std::vector<ZipMember> members;
  struct archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  // Bytes that do not open as a ZIP give an empty list rather than an error, and a failing header
  // read ends the list quietly.
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) == ARCHIVE_OK) {
    struct archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      ZipMember m{archive_entry_pathname(e), archive_entry_mtime(e), {}};
      char buf[8192];
      la_ssize_t n;
      while ((n = archive_read_data(a, buf, sizeof buf)) > 0) m.data.append(buf, static_cast<size_t>(n));
      members.push_back(std::move(m));
    }
  }
  // Freed on every path, including a failed open.
  archive_read_free(a);
  return members;
}

inline std::vector<std::string> names_of(const std::vector<ZipMember>& members) {
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.name);
  return names;
}

}  // namespace brevanta::test
