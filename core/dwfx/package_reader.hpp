#pragma once

#include <istream>

#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/read_limits.hpp"
#include "core/support/result.hpp"

namespace tavro::dwfx {

// Reads a DWFx (OPC/XPS) package from a seekable stream into a Document. Fails only when the input is
// not a zip package, cannot be opened as one, or yields no sheet; damaged parts are passed over.
// What it decompresses and keeps stays within limits.
Result<Document, CoreError> read_dwfx(std::istream& input, const ReadLimits& limits = {});

}  // namespace tavro::dwfx
