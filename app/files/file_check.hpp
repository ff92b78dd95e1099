#pragma once

#include <optional>
#include <string>

namespace tavro::app {

// "Ficheiro não encontrado: {path}" when the file system has no entry at path (any failure to ask
// counts as none, and so does a path with a NUL byte, which no file can have); absent when there is one.
std::optional<std::string> missing_file_text(const std::string& path);

}  // namespace tavro::app
