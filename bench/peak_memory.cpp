/*
 * Reads this process's memory figures from Linux's /proc and from glibc's malloc, and answers them
 * in MiB.
 */
#include "peak_memory.hpp"

#include <malloc.h>

#include <fstream>
#include <string>

namespace tavro::bench {

void reset_peak_memory() {
  // Writing 5 to clear_refs resets VmHWM to the current resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
}

double peak_memory_mib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
    // Drops the rest of the line, so that the next word read is a key again.
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

double heap_in_use_mib() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20);
}

}  // namespace tavro::bench
