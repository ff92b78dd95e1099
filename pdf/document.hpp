#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/annot/pdf_annotation.hpp"
#include "pdf/export_error.hpp"
#include "pdf/sheet_progress.hpp"

namespace tavro::pdf {

// The selected sheets (every sheet when page_indices is absent or empty) as a vector PDF, one page per
// sheet in ascending sheet order, each of the sheet's size, each annotation on its sheet's page (those
// of sheets not exported dropped), written with its page. progress is told after each sheet drawn;
// when it answers false the export stops with a Cancelled error. Given a file (open for writing and
// seeking), the PDF goes there as it is made and the answer holds no bytes; a failure to write stays
// on file (ferror).
Result<std::vector<std::uint8_t>, PdfExportError> write_pdf(
    std::shared_ptr<const Document> document, const std::optional<std::vector<std::size_t>>& page_indices,
    const SheetProgress& progress = {}, std::vector<PdfAnnotation> annotations = {}, std::FILE* file = nullptr);

}  // namespace tavro::pdf
