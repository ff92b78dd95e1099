#pragma once

#include <optional>
#include <string>

#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro::app {

// "Ficheiro não encontrado: {path}" when the file system has no entry at path (any failure to ask
// counts as none, and so does a path with a NUL byte, which no file can have); absent when there is one.
std::optional<std::string> missing_file_text(const std::string& path);

// The detail of the I/O error for an entry that is not a regular file: reading a folder fails, and
// reading a pipe or a device may block for ever or never end.
inline constexpr const char* kNotRegularFileText = "não é um ficheiro regular";

// True when something other than a regular file is at path, links followed: a folder, a pipe, a device.
bool is_other_than_regular_file(const std::string& path);

// Opens the DWF or DWFx file at path, sheet names shortened to their limit; anything there but a regular
// file is an I/O error before a byte is read, and a missing file gets the loader's own error.
Result<Document, CoreError> open_regular_drawing(const std::string& path);

}  // namespace tavro::app
