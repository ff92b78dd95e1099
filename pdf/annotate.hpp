#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/annot/pdf_annotation.hpp"
#include "pdf/export_error.hpp"

namespace tavro::pdf {

// The annotations of each selected sheet (selection ascending, without repeats), in the selection's
// order; those of sheets not selected are dropped.
std::vector<std::vector<PdfAnnotation>> annotations_by_page(const std::vector<std::size_t>& selection,
                                                            std::vector<PdfAnnotation> annotations);

// Adds the annotations to a PDF made by write_pdf (or the raster export) from the same pages and
// page_indices: each lands on the page of its sheet; those of sheets not exported are dropped. No
// annotations give the bytes back untouched.
Result<std::vector<std::uint8_t>, PdfExportError> annotate_pdf(
    const std::vector<Page>& pages, const std::optional<std::vector<std::size_t>>& page_indices,
    std::vector<std::uint8_t> pdf, std::vector<PdfAnnotation> annotations);

}  // namespace tavro::pdf
