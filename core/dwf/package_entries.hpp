#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/core_error.hpp"
#include "core/support/result.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro::dwf {

// The whole entry named name (leading '/' removed); when no entry has exactly that name, the first
// entry whose name ends with "/" + name, or that name ends with "/" + the entry's name. ResourceNotFound
// (with name as given) when none matches, Io when the entry cannot be read to its end.
Result<std::vector<std::uint8_t>, CoreError> read_entry_bytes(ZipArchive& archive, std::string_view name);

// The same entry handed to sink piece by piece as it is inflated, never held whole; the same errors,
// which may come after some pieces.
Result<Unit, CoreError> stream_entry_bytes(ZipArchive& archive, std::string_view name, const ZipChunkSink& sink);
// The size the archive declares for that entry; 0 when it gives none or no entry matches.
std::uint64_t declared_entry_size(const ZipArchive& archive, std::string_view name);

// The entry as text; Decode when it is not valid UTF-8.
Result<std::string, CoreError> read_entry_text(ZipArchive& archive, std::string_view name);

}  // namespace tavro::dwf
