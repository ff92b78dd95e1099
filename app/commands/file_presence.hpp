#pragma once

#include <optional>
#include <string>

namespace tavro::app {

// "Ficheiro não encontrado: {path}" when the file system has no entry at path (any failure to ask
// counts as none); absent when there is one.
std::optional<std::string> missing_file_text(const std::string& path);

}  // namespace tavro::app
