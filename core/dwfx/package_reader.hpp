#pragma once

#include <istream>
#include <memory>

#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/page_source.hpp"
#include "core/model/read_limits.hpp"
#include "core/support/result.hpp"

namespace tavro::dwfx {

// Reads a DWFx (OPC/XPS) package from a seekable stream into a Document. Fails only when the input is
// not a zip package, cannot be opened as one, or yields no sheet; damaged parts are passed over.
// What it decompresses and keeps stays within limits.
Result<Document, CoreError> read_dwfx(std::istream& input, const ReadLimits& limits = {});
// The same; with OnFirstUse the sheets hold their names and sizes only, and each reads its content
// from the stream, which they keep, on first use. A sheet whose content then cannot be read keeps its
// place with the reason as its content error.
Result<Document, CoreError> read_dwfx(std::shared_ptr<std::istream> input, const ReadLimits& limits,
                                      ContentReading reading);

}  // namespace tavro::dwfx
