#pragma once

#include <cstddef>
#include <functional>

namespace tavro::pdf {

// Told after each sheet how many of the selected sheets are done; answering false stops the export
// before the next sheet.
using SheetProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The answer of a stopped export.
inline constexpr const char* kExportCancelled = "Exportação cancelada";

}  // namespace tavro::pdf
