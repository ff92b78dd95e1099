#pragma once

#include <sys/types.h>

#include <unordered_set>

namespace tavro::app {

// The devices of the mounted file systems that hold views of the running system instead of files
// (processes, devices, kernel objects: proc, sysfs, devtmpfs and their kin). Empty when the mount table
// cannot be read.
std::unordered_set<dev_t> virtual_file_system_devices();

}  // namespace tavro::app
