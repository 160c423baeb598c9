/*
 * Digests and Base64 through OpenSSL's EVP interface. A digest context is created and initialised,
 * fed bytes in bounded pieces, then finalised into lower-case hex. ChartHasher keeps an MD5 and a
 * SHA-1 context side by side and feeds them the same bytes, so one pass yields both; md5_hex and
 * sha1_hex do the same over a single buffer. Base64 is encoded by hand with the standard alphabet
 * and '=' padding.
 */
#include "core/digest.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace brevanta {
namespace {

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

MdCtx new_ctx(const EVP_MD* md) {
  MdCtx c(EVP_MD_CTX_new());
  // Init does not add the digest's key or data; a context is usable for update only after this
  // step.
  EVP_DigestInit_ex(c.get(), md, nullptr);
  return c;
}

// Finalising ends the context's stream: n is the digest's length in bytes, and each byte becomes
// two hex digits, high nibble first. For example, the byte 0xA3 gives "a3".
std::string hex_final(EVP_MD_CTX* c) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(c, out, &n);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (unsigned i = 0; i < n; ++i) {
    s.push_back(kHex[out[i] >> 4]);
    s.push_back(kHex[out[i] & 15]);
  }
  return s;
}

void feed(EVP_MD_CTX* c, std::string_view bytes) {
  // Bounded pieces keep any size of input one stream.
  constexpr size_t kPiece = 1u << 30;
  // Each update is at most one piece, so a view longer than one call takes in one step is fed in
  // several steps that still form a single digest.
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), kPiece);
    EVP_DigestUpdate(c, bytes.data(), n);
    bytes.remove_prefix(n);
  }
}

std::string one_digest(const EVP_MD* md, std::string_view bytes) {
  auto c = new_ctx(md);
  feed(c.get(), bytes);
  return hex_final(c.get());
}

}  // namespace

struct ChartHasher::Impl {
  MdCtx md5 = new_ctx(EVP_md5());
  MdCtx sha1 = new_ctx(EVP_sha1());
};

ChartHasher::ChartHasher() : impl_(std::make_unique<Impl>()) {}
ChartHasher::~ChartHasher() = default;

void ChartHasher::update(std::string_view bytes) {
  feed(impl_->md5.get(), bytes);
  feed(impl_->sha1.get(), bytes);
}

// Both digests are finalised here; calling update or finish again afterwards continues from a
// finished context.
void ChartHasher::finish(std::string& md5_hex_out, std::string& sha1_hex_out) {
  md5_hex_out = hex_final(impl_->md5.get());
  sha1_hex_out = hex_final(impl_->sha1.get());
}

std::string md5_hex(std::string_view bytes) { return one_digest(EVP_md5(), bytes); }
std::string sha1_hex(std::string_view bytes) { return one_digest(EVP_sha1(), bytes); }

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Output size is four characters for every started group of three bytes: 4 bytes of input give
  // (4+2)/3*4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // Full groups: three bytes packed into 24 bits become four 6-bit indexes, most significant
  // first.
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  // One or two trailing bytes are zero-padded to 24 bits. One byte gives two characters and "==",
  // two bytes give three characters and "=": "M" encodes as "TQ==", "Ma" as "TWE=".
  if (const size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = b(i) << 16;
    if (rest == 2) v |= b(i + 1) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace brevanta
