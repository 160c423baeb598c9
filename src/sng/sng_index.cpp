/*
 * Parses the index of an SNG container: checks the magic, copies the 16-byte mask, then reads
 * little-endian metadata pairs and file entries (name, length, offset). Cursor tracks the bytes in
 * hand separately from the whole file's size, so running out of prefix is told apart from running
 * off the end of the file. parse always starts again at the header; when the prefix is too short
 * it returns the prefix length it needs, and the caller retries with more bytes. Damage or an
 * implausible count stops parsing and keeps whatever was already stored in the index.
 */
#include "sng/sng_index.hpp"

#include <algorithm>
#include <optional>

#include "core/ascii_case.hpp"
#include "core/text_utf8.hpp"

namespace brevanta {
namespace {

constexpr std::string_view kMagic = "SNGPKG";
// The header ends with the 8-byte pair count at offset 34 (34 + 8 = 42); the mask occupies bytes
// 10 to 25.
constexpr uint64_t kHeaderSize = 42;
constexpr uint64_t kMaskOffset = 10;
constexpr uint64_t kPairCountOffset = 34;
// An entry with an empty name: one name-length byte, an 8-byte length and an 8-byte offset, 17
// bytes in all.
constexpr uint64_t kSmallestEntry = 1 + 8 + 8;

// Reads forward through the bytes at hand. A read past the end of the file
// fails for good; one that only passes the end of the bytes at hand records
// how many bytes would let it succeed.
class Cursor {
 public:
  // Expects `pos` to lie within `have`, and `have` to be no longer than the file, so the
  // subtractions in take cannot wrap.
  Cursor(std::string_view have, uint64_t file_size, uint64_t pos) : have_(have), size_(file_size), pos_(pos) {}

  // Running past the file leaves needed_ unchanged (still 0, since any earlier shortfall already
  // ended the parse), so parse reports completion; running past `have` only records the end it
  // needs, e.g. pos 65530 and n 100 give 65630.
  std::optional<std::string_view> take(uint64_t n) {
    if (n > size_ - pos_) return std::nullopt;
    if (n > have_.size() - pos_) {
      needed_ = pos_ + n;
      return std::nullopt;
    }
    const std::string_view bytes = have_.substr(pos_, n);
    pos_ += n;
    return bytes;
  }

  // Little-endian: the last byte is the most significant, so the bytes 01 02 read at width 2 give
  // 0x0201 = 513.
  std::optional<uint64_t> number(unsigned width) {
    const auto bytes = take(width);
    if (!bytes) return std::nullopt;
    uint64_t v = 0;
    for (unsigned i = width; i-- > 0;) v = (v << 8) | static_cast<uint8_t>((*bytes)[i]);
    return v;
  }

  uint64_t remaining() const { return size_ - pos_; }
  uint64_t needed() const { return needed_; }

 private:
  std::string_view have_;
  uint64_t size_;
  uint64_t pos_;
  uint64_t needed_ = 0;
};

// Parses into `index`; returns the bytes needed to go on, or 0 when done.
uint64_t parse(std::string_view have, uint64_t file_size, SngIndex& index) {
  // Too short to hold a header: treated as no container, with nothing more to ask for.
  if (file_size < kHeaderSize) return 0;
  if (have.size() < kHeaderSize) return kHeaderSize;
  if (!have.starts_with(kMagic)) return 0;
  std::copy_n(have.begin() + kMaskOffset, index.mask.size(), index.mask.begin());

  Cursor c(have, file_size, kPairCountOffset);
  // The two checks above ensure bytes 34 to 41 are in hand, so this number is always present.
  const uint64_t pair_count = *c.number(8);
  if (pair_count > kSngMaxCount) return 0;
  for (uint64_t i = 0; i < pair_count; ++i) {
    const auto key_length = c.number(4);
    // Each read runs only if the one before it succeeded, so the first failure carries through to
    // `value`.
    const auto key = key_length ? c.take(*key_length) : std::nullopt;
    const auto value_length = key ? c.number(4) : std::nullopt;
    const auto value = value_length ? c.take(*value_length) : std::nullopt;
    // Nonzero asks for a longer prefix; zero means the pair runs past the end of the file, and the
    // pairs read so far are kept.
    if (!value) return c.needed();
    // Keys are lower-cased, and a later pair with an equal key replaces the earlier value.
    index.metadata.insert_or_assign(lower_text(*key), utf8_repair(*value));
  }

  // These 8 bytes are skipped but must still be present before the entries can be read.
  if (!c.take(8)) return c.needed();  // file index length, not needed
  const auto file_count = c.number(8);
  if (!file_count) return c.needed();
  if (*file_count > kSngMaxCount) return 0;
  // Caps the reservation by what the rest of the file could hold, e.g. a claimed 100000 entries
  // with 1700 bytes left reserves only 100.
  index.entries.reserve(static_cast<size_t>(std::min(*file_count, c.remaining() / kSmallestEntry)));
  for (uint64_t i = 0; i < *file_count; ++i) {
    const auto name_length = c.number(1);
    const auto name = name_length ? c.take(*name_length) : std::nullopt;
    const auto length = name ? c.number(8) : std::nullopt;
    const auto offset = length ? c.number(8) : std::nullopt;
    if (!offset) return c.needed();
    index.entries.push_back({utf8_repair(*name), *length, *offset});
  }
  return 0;
}

}  // namespace

// Bytes past the stated file size are ignored, so a longer prefix cannot add entries.
SngIndexRead read_sng_index_prefix(std::string_view prefix, uint64_t file_size) {
  SngIndexRead read;
  read.bytes_needed =
      parse(prefix.substr(0, static_cast<size_t>(std::min<uint64_t>(prefix.size(), file_size))), file_size, read.index);
  return read;
}

SngIndex read_sng_index(std::string_view file) { return read_sng_index_prefix(file, file.size()).index; }

// Linear scan, so with duplicate names the earliest entry wins.
const SngEntry* find_sng_entry(const SngIndex& index, std::string_view name) {
  const auto it = std::find_if(index.entries.begin(), index.entries.end(),
                               [&](const SngEntry& e) { return equals_ignoring_ascii_case(e.name, name); });
  return it == index.entries.end() ? nullptr : &*it;
}

bool sng_entry_fits(const SngEntry& entry, uint64_t file_size) {
  // Checks length first and then compares against size minus length, so offset + length is never
  // computed and cannot overflow; with size 100 and length 10, offset 90 fits and offset 91 does
  // not.
  return entry.length <= file_size && entry.offset <= file_size - entry.length;
}

}  // namespace brevanta
