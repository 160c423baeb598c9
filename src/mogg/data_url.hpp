#pragma once
// "data:" + MIME type + ";base64," + padded standard Base64: how images and
// audio reach the pages.
#include <string>
#include <string_view>

#include "core/digest.hpp"

namespace brevanta {

inline std::string data_url(std::string_view mime, std::string_view bytes) {
  std::string url = "data:";
  url.reserve(url.size() + mime.size() + 8 + (bytes.size() + 2) / 3 * 4);
  url += mime;
  url += ";base64,";
  url += base64(bytes);
  return url;
}

}  // namespace brevanta
