#pragma once
// MD5 and SHA-1 over one stream of pieces, and Base64, through OpenSSL.
#include <memory>
#include <string>
#include <string_view>

namespace brevanta {

// Feeds both digests from the same bytes, so a chart is read and hashed once.
class ChartHasher {
 public:
  ChartHasher();
  ~ChartHasher();
  ChartHasher(const ChartHasher&) = delete;
  ChartHasher& operator=(const ChartHasher&) = delete;

  void update(std::string_view bytes);
  // Lower-case hex digests; the hasher is spent afterwards.
  void finish(std::string& md5_hex, std::string& sha1_hex);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::string md5_hex(std::string_view bytes);
std::string sha1_hex(std::string_view bytes);
std::string base64(std::string_view bytes);

}  // namespace brevanta
