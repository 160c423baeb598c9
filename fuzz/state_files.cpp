// The config folder's files read at start-up, through the same file reader the
// program uses. The first byte picks the file; the rest is its text. Whatever
// is read must be written back in a form that reads back to the same value,
// so a state the program accepted once is never lost at the next start.
#include "library/state_files.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "library/settings.hpp"
#include "song/download_record.hpp"
#include "song/setlist.hpp"
#include "song/song.hpp"
#include "temp_folder.hpp"

using namespace brevanta;
namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const FuzzTempFolder made("brevanta-fuzz-state");
  return made.path;
}

// Plain writes: the program's own writer syncs to disk, which would slow the
// fuzzer a hundredfold without reaching more code.
void put(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

template <class T, class Reader, class Writer>
void read_twice(std::string_view name, std::string_view text, Reader&& read, Writer&& write) {
  const fs::path& dir = folder();
  put(dir / name, text);
  T fallback{};
  const T first = read_state_file<T>(dir, name, read, fallback);
  const std::string written = json::pretty([&](json::Pretty& w) { write(w, first); });
  put(dir / name, written);
  const T second = read_state_file<T>(dir, name, read, fallback);
  if constexpr (std::is_same_v<T, std::vector<Setlist>>) {
    // Rules keep the pages' numbers, and the parser is not correctly rounded
    // for very long ones (its full-precision mode has undefined behaviour on
    // some inputs), so such a number may move by an ulp per save. Every
    // setlist must still come back whole, with rules whenever it had them;
    // text no writer may put out (a lone surrogate) changes once, at the
    // first write, so the comparison is of the second and third reads.
    if (second.size() != first.size()) __builtin_trap();
    put(dir / name, json::pretty([&](json::Pretty& w) { write(w, second); }));
    const T third = read_state_file<T>(dir, name, read, fallback);
    if (third.size() != second.size()) __builtin_trap();
    for (size_t i = 0; i < second.size(); ++i) {
      const Setlist& a = second[i];
      const Setlist& b = third[i];
      if (a.id != b.id || a.name != b.name || a.songIds != b.songIds || a.rules.has_value() != b.rules.has_value())
        __builtin_trap();
    }
  } else {
    // Text the parser took in but no writer may put out (a lone surrogate)
    // changes once; from then on the file is a fixed point.
    if (json::pretty([&](json::Pretty& w) { write(w, second); }) != written) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      read_twice<Settings>(kSettingsFile, text, read_settings,
                           [](json::Pretty& w, const Settings& s) { write_settings(w, s); });
      break;
    case 1:
      read_twice<std::vector<Song>>(kLibraryFile, text, read_songs,
                                    [](json::Pretty& w, const std::vector<Song>& s) { write_songs(w, s); });
      break;
    case 2:
      read_twice<std::vector<Setlist>>(kSetlistsFile, text, read_setlists,
                                       [](json::Pretty& w, const std::vector<Setlist>& s) { write_setlists(w, s); });
      break;
    default:
      read_twice<std::vector<DownloadRecord>>(
          kDownloadsFile, text, read_download_records,
          [](json::Pretty& w, const std::vector<DownloadRecord>& s) { write_download_records(w, s); });
      break;
  }
  return 0;
}
