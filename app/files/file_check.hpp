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

// True when path names a regular file, links followed.
bool is_regular_file(const std::string& path);

// Opens the DWF or DWFx file at path; anything but a regular file is an I/O error before a byte is read.
Result<Document, CoreError> open_regular_drawing(const std::string& path);

}  // namespace tavro::app
