#pragma once

#include <filesystem>

#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/page_source.hpp"
#include "core/model/read_limits.hpp"
#include "core/support/result.hpp"

namespace tavro {

// Opens a DWF or DWFx drawing, picking the reader by the file's extension: "dwf" reads a DWF
// package, "dwfx" a DWFx package, anything else tries DWFx first and then DWF (whose error wins).
// The reader keeps within limits.
// A DWF or DWFx package read with OnFirstUse keeps the file open for its sheets' content.
Result<Document, CoreError> open_drawing(const std::filesystem::path& path, const ReadLimits& limits = {},
                                         ContentReading reading = ContentReading::AtOpen);

}  // namespace tavro
