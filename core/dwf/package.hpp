#pragma once

#include <filesystem>

#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/page_source.hpp"
#include "core/model/read_limits.hpp"
#include "core/support/result.hpp"

namespace tavro::dwf {

// Reads a DWF file: a zip package whose manifest lists W2D sheets, or a legacy WHIP! file, scanned
// for its images and texts. Sheets with a default name take the file's name; legacy sheets take the
// page size of a PDF of the same name beside the file, when there is one.
// What it decompresses and keeps stays within limits. With OnFirstUse the sheets of a package hold
// their names and sizes only, measured from their W2D entries, and each decodes its entry again from the
// file, which they keep open, on first use.
Result<Document, CoreError> read_dwf(const std::filesystem::path& path, const ReadLimits& limits = {},
                                     ContentReading reading = ContentReading::AtOpen);

}  // namespace tavro::dwf
