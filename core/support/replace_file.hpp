#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/support/result.hpp"

namespace tavro {

// Writes the bytes to a new file beside the target and renames it over the target, so that a failed
// write leaves any previous file untouched and no partial file behind. The error is the system's
// description of the failure. Temporaries of the same target left by processes that died while
// writing are removed first.
Result<Unit, std::string> replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace tavro
