#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/core_error.hpp"
#include "core/support/result.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro::dwf {

// The index of the entry named name (leading '/' removed); when no entry has exactly that name, the
// first entry whose name ends with "/" + name, or that name ends with "/" + the entry's name.
// ResourceNotFound (with name as given) when none matches.
Result<std::size_t, CoreError> entry_index(const ZipArchive& archive, std::string_view name);

// The whole entry of that name; the same errors, and Io when the entry cannot be read to its end.
Result<std::vector<std::uint8_t>, CoreError> read_entry_bytes(ZipArchive& archive, std::string_view name);

// The entry at index handed to sink piece by piece as it is inflated, never held whole; Io when it
// cannot be read to its end, which may come after some pieces.
Result<Unit, CoreError> stream_entry_bytes(ZipArchive& archive, std::size_t index, const ZipChunkSink& sink);

// The entry as text; Decode when it is not valid UTF-8.
Result<std::string, CoreError> read_entry_text(ZipArchive& archive, std::string_view name);

}  // namespace tavro::dwf
