// `brevanta --invoke NAME ARGS_JSON` without the window's libraries, for
// scripts/memory-ceiling.sh: one command against the config folder that
// XDG_CONFIG_HOME points to, its answer on stdout, then the peak resident set
// ("VmHWM: … kB" from /proc/self/status) and the highest anonymous (heap and
// stack) part of it seen, sampled every 10 ms ("RssAnonPeak: … kB"), on
// stderr. Mapped downloads count in the first (as page cache the kernel can
// drop), not in the second. No icon refresh runs, so the figures are the
// command's alone.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "commands/headless.hpp"
#include "library/config_dir.hpp"
#include "library/startup.hpp"

namespace {

// The number after `field` in /proc/self/status, in kB.
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bench_memory_ceiling NAME ARGS_JSON\n";
    return 2;
  }
  auto state = brevanta::initialise_app_state(brevanta::current_config_env());
  if (!state) {
    std::cerr << state.error() << "\n";
    return 2;
  }
  std::atomic<long> anon_peak{0};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    while (!done) {
      anon_peak = std::max(anon_peak.load(), status_kib("RssAnon:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const int rc = brevanta::run_invoke(*state.value(), argv[1], argv[2], std::cout);
  done = true;
  sampler.join();
  std::cout.flush();
  std::cerr << "VmHWM: " << status_kib("VmHWM:") << " kB\nRssAnonPeak: " << anon_peak << " kB\n";
  std::fflush(nullptr);
  std::_Exit(rc);  // as the app does: no teardown under a running worker
}
