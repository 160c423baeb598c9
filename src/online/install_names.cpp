/*
 * Makes names for downloads and 7z entries that common file systems accept. Input is repaired to
 * valid UTF-8 and decoded into code points, so replacing, trimming and cutting act on whole
 * characters, and is then encoded back. clean_file_name serves download names, with a byte cap and
 * a fallback for an empty result; seven_zip_entry_pieces splits entry paths into safe pieces
 * instead.
 */
#include "online/install_names.hpp"

#include <array>

#include "core/text_decode.hpp"
#include "core/text_utf8.hpp"

namespace brevanta {
namespace {

// File systems limit a name to 255 bytes; this leaves room for " (n)" and an
// extension.
constexpr size_t kFolderNameBytes = 150;

// Windows device names. A piece whose text before its first dot matches one, in any case, gets a
// leading underscore, e.g. "con.txt" becomes "_con.txt".
constexpr std::array<std::string_view, 22> kReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Decodes valid UTF-8 (callers repair it first).
std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length and its payload bits, and each continuation byte
    // adds six bits, e.g. C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // The bound stops a truncated last sequence from reading past the end.
    for (int k = 1; k < len && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp;
    i += static_cast<size_t>(len);
  }
  return out;
}

std::string to_utf8(std::u32string_view cps) {
  std::string out;
  for (char32_t cp : cps) append_utf8(out, cp);
  return out;
}

// The bytes a character takes in UTF-8, used to keep the cut within max_bytes.
size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Unicode White_Space.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Control characters and the characters Windows forbids in names; slashes count only when the text
// is one name rather than a path.
bool forbidden(char32_t c, bool separators_too) {
  if (c < 0x20) return true;
  switch (c) {
    case '"':
    case '*':
    case ':':
    case '<':
    case '>':
    case '?':
    case '|':
      return true;
    case '/':
    case '\\':
      return separators_too;
    default:
      return false;
  }
}

std::u32string_view trim_space(std::u32string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string clean_file_name(std::string_view name, std::string_view empty_name, size_t max_bytes) {
  std::u32string cps = code_points(utf8_repair(name));
  for (char32_t& c : cps) {
    if (forbidden(c, true)) c = U'_';
  }
  std::u32string_view s = trim_space(cps);
  while (!s.empty() && s.front() == U'.') s.remove_prefix(1);
  while (!s.empty() && s.back() == U'.') s.remove_suffix(1);
  s = trim_space(s);
  if (s.empty()) return std::string(empty_name);
  // Whole characters up to the byte limit; a cut may not end in a space or dot.
  size_t keep = 0;
  // keep counts whole characters, e.g. with max_bytes 150 and 3-byte characters, 50 fit in exactly
  // 150 bytes and the 51st would pass the limit.
  for (size_t bytes = 0; keep < s.size(); ++keep) {
    bytes += utf8_length(s[keep]);
    if (bytes > max_bytes) break;
  }
  s = s.substr(0, keep);
  while (!s.empty() && (is_space(s.back()) || s.back() == U'.')) s.remove_suffix(1);
  return to_utf8(s);
}

std::string download_folder_name(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  // A dot at position 0 does not start an extension, so ".zip" keeps its whole name as the stem,
  // while "a.b.zip" gives "a.b".
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
  return clean_file_name(stem, "chart", kFolderNameBytes);
}

std::string download_file_name(std::string_view file_name) {
  return clean_file_name(file_name, "chart", kFolderNameBytes);
}

std::vector<std::string> seven_zip_entry_pieces(std::string_view stored_name) {
  std::vector<std::string> pieces;
  const std::u32string cps = code_points(utf8_repair(stored_name));
  size_t start = 0;
  // i runs one past the end so that the last piece is emitted even without a trailing separator.
  for (size_t i = 0; i <= cps.size(); ++i) {
    if (i < cps.size() && cps[i] != U'/' && cps[i] != U'\\') continue;
    std::u32string piece(trim_space(std::u32string_view(cps).substr(start, i - start)));
    start = i + 1;
    // Empty, "." and ".." pieces are dropped rather than resolved, so an entry can never climb
    // above the target, e.g. "../a//b" gives "a" and "b".
    if (piece.empty() || piece == U"." || piece == U"..") continue;
    for (char32_t& c : piece) {
      // The separators are already split off, so only the other forbidden characters are replaced
      // here.
      if (forbidden(c, false)) c = U'_';
    }
    while (!piece.empty() && (piece.back() == U'.' || piece.back() == U' ')) piece.pop_back();
    // A piece that trailing cleanup empties becomes "_" rather than vanishing, e.g. "..." gives
    // "_".
    std::string text = piece.empty() ? std::string("_") : to_utf8(piece);
    const std::string device = upper_ascii(std::string_view(text).substr(0, text.find('.')));
    for (std::string_view reserved : kReservedNames) {
      if (device == reserved) {
        text.insert(0, 1, '_');
        break;
      }
    }
    pieces.push_back(std::move(text));
  }
  return pieces;
}

}  // namespace brevanta
