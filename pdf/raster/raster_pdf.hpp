#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/annot/pdf_annotation.hpp"
#include "pdf/sheet_progress.hpp"

namespace tavro::pdf {

// The raster export's work, inside the raster module (librsvg, cairo, pango, fontconfig), the
// annotations added to their sheets' pages. Given a file, the PDF goes there page by page as the pages
// are rendered, and the answer holds no bytes.
Result<std::vector<std::uint8_t>, std::string> render_raster_pdf(
    std::shared_ptr<const Document> document, double dpi, const std::optional<std::vector<std::size_t>>& page_indices,
    std::vector<PdfAnnotation> annotations, const SheetProgress& progress, std::FILE* file);

}  // namespace tavro::pdf
