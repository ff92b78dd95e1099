#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/read_limits.hpp"
#include "core/support/result.hpp"

namespace tavro::dwf {

// True for the legacy versions read: V00.xx to V05.xx (leading "V"s and surrounding spaces ignored).
bool parse_dwf_version(std::string_view version);

// The one-sheet document of a legacy WHIP! file (its whole bytes): the scan's raster sheet, the
// properties, and a note saying that the vector geometry is not shown. The scan keeps at most a sheet's
// part of limits and looks through at most the document's.
Result<Document, CoreError> read_legacy_dwf(std::span<const std::uint8_t> data, const ReadLimits& limits = {});

}  // namespace tavro::dwf
