#pragma once

#include <optional>
#include <string>

namespace tavro::app {

// "Ficheiro não encontrado: {path}" when the file system has no entry at path (any failure to ask
// counts as none, and so does a path with a NUL byte, which no file can have); absent when there is one.
std::optional<std::string> missing_file_text(const std::string& path);

// True when something other than a regular file is at path, links followed: a folder, a pipe, a device.
bool is_other_than_regular_file(const std::string& path);

}  // namespace tavro::app
