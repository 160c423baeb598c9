#pragma once
// The file store serves every chart as one .sng named by its MD5, optionally
// in a variant without the video background.
#include <string>
#include <string_view>

#include "online/hosts.hpp"

namespace brevanta {

inline std::string chorus_chart_url(const Hosts& hosts, std::string_view md5, bool no_video) {
  std::string url = hosts.chorus_files;
  url += '/';
  url += md5;
  if (no_video) url += "_novideo";
  url += ".sng";
  return url;
}

}  // namespace brevanta
