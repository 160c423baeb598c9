/*
 * Serializes songs into two hash-list setlist formats and makes random UUIDs. clone_hero_setlist
 * builds the entries first and counts them as it goes, so the count written after the magic bytes
 * matches the entries actually kept. yarg_playlist writes pretty JSON listing the songs' SHA-1s.
 */
#include "setlists/export_formats.hpp"

#include <glib.h>

#include <cstdint>
#include <memory>

#include "core/json.hpp"

namespace brevanta {
namespace {

constexpr char kCloneHeroMagic[] = {'\xEA', '\xEC', '\x33', '\x01'};

// Only a to z are changed, with no locale involved; every other byte is kept as it is.
std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Least significant byte first, so a count of 3 becomes 03 00 00 00.
void append_u32_le(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string clone_hero_setlist(std::span<const Song> songs) {
  std::string entries;
  uint32_t count = 0;
  for (const auto& song : songs) {
    // Skipped songs add no entry and are not counted, keeping the header count equal to the
    // entries.
    if (song.hash.size() != 32 || song.format == ChartFormat::Con) continue;
    entries.push_back('\x20');
    entries += ascii_upper(song.hash);
    entries.push_back('\x64');
    entries.push_back('\x00');
    ++count;
  }
  std::string out(kCloneHeroMagic, sizeof kCloneHeroMagic);
  append_u32_le(out, count);
  return out + entries;
}

std::string yarg_playlist(std::string_view name, std::string_view id, std::span<const Song> songs) {
  return json::pretty([&](json::Pretty& w) {
    w.StartObject();
    json::key(w, "Author"), json::string(w, "Brevanta");
    json::key(w, "Ephemeral"), w.Bool(false);
    json::key(w, "Id"), json::string(w, id);
    json::key(w, "Name"), json::string(w, name);
    json::key(w, "SongHashes");
    w.StartArray();
    for (const auto& song : songs) {
      if (song.hashSha1.size() == 40) json::string(w, ascii_upper(song.hashSha1));
    }
    w.EndArray();
    w.EndObject();
  });
}

std::string random_uuid() {
  std::unique_ptr<gchar, decltype(&g_free)> text(g_uuid_string_random(), &g_free);
  // The text is copied into the returned string before the unique_ptr frees it with g_free.
  return text.get();
}

}  // namespace brevanta
