#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/support/result.hpp"

namespace tavro {

// Writes the bytes to a new file beside the target and renames it over the target, so that a failed
// write leaves any previous file untouched and no partial file behind. A replaced file keeps its
// permissions; a target without write permission is refused; a symbolic link keeps leading to the
// file, which is replaced in the link target's folder; a file with other hard links is written over in
// place, once the new content is complete beside it, so every name keeps leading to it. A path holding a NUL byte is refused. The error
// is the system's description of the failure. Temporaries that processes killed while writing left in
// the folder are removed first.
Result<Unit, std::string> replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// The same for content written by a writer of its own: it is given the temporary's path, an empty file,
// and leaves the whole content there (it may replace that file); the permissions are set afterwards.
using TemporaryWriter = std::function<Result<Unit, std::string>(const std::filesystem::path& temporary)>;
Result<Unit, std::string> replace_file_by(const std::filesystem::path& target, const TemporaryWriter& write_temporary);

// Content written to a file open for writing and seeking as it is made; it fails with its own message
// and leaves a failure to write on the file (ferror).
using StreamedContent = std::function<Result<Unit, std::string>(std::FILE* file)>;

// The same for content streamed into the temporary: fails with the content's own message as it stands,
// or with saving_failure followed by the system's description when the file cannot be written.
Result<Unit, std::string> replace_file_streamed(const std::filesystem::path& target, std::string_view saving_failure,
                                                const StreamedContent& content);

}  // namespace tavro
