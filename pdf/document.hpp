#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/export_error.hpp"
#include "pdf/sheet_progress.hpp"

namespace tavro::pdf {

// The selected sheets (every sheet when page_indices is absent or empty) as a vector PDF, one page per
// sheet in ascending sheet order, each of the sheet's size. progress is told after each sheet drawn;
// when it answers false the export stops with a Cancelled error.
Result<std::vector<std::uint8_t>, PdfExportError> write_pdf(
    std::shared_ptr<const Document> document, const std::optional<std::vector<std::size_t>>& page_indices,
    const SheetProgress& progress = {});

}  // namespace tavro::pdf
