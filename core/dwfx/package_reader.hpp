#pragma once

#include <istream>

#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro::dwfx {

// Reads a DWFx (OPC/XPS) package from a seekable stream into a Document. Fails only when the input is
// not a zip package, cannot be opened as one, or yields no sheet; damaged parts are passed over.
Result<Document, CoreError> read_dwfx(std::istream& input, ZipLimits limits = {});

}  // namespace tavro::dwfx
