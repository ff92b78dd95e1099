/*
 * Walks the mount table of the current process and collects the device number of each mount whose
 * type is in a fixed list. Mounts that share a device give one entry, as the result is a set.
 */
#include "app/scan/virtual_file_systems.hpp"

#include <sys/sysmacros.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace tavro::app {
namespace {

constexpr std::array<std::string_view, 16> kVirtualTypes{
    "proc",       "sysfs",  "devtmpfs", "devpts",   "cgroup",   "cgroup2",   "debugfs",     "tracefs",
    "securityfs", "pstore", "bpf",      "configfs", "fusectl",  "mqueue",    "binfmt_misc", "efivarfs"};

bool is_virtual_type(std::string_view type) {
  for (std::string_view known : kVirtualTypes) {
    if (type == known) return true;
  }
  return false;
}

}  // namespace

std::unordered_set<dev_t> virtual_file_system_devices() {
  std::unordered_set<dev_t> devices;
  // Each line: id, parent id, major:minor, root, mount point, options, optional fields, "-", type, ...
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, field;
    fields >> id >> parent >> device;
    // The optional fields vary in number, so the type can only be found by reading on to the lone
    // "-". On a line without one the stream runs out, the type read fails and the line is skipped.
    while (fields >> field && field != "-") {
    }
    std::string type;
    unsigned major = 0, minor = 0;
    // The line "22 28 0:21 / /proc rw shared:5 - proc proc rw" has device "0:21" and type "proc",
    // and so adds makedev(0, 21).
    if (fields >> type && is_virtual_type(type) && std::sscanf(device.c_str(), "%u:%u", &major, &minor) == 2) {
      devices.insert(makedev(major, minor));
    }
  }
  return devices;
}

}  // namespace tavro::app
