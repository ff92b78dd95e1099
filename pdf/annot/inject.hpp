#pragma once

#include <cstdint>
#include <vector>

#include "core/support/result.hpp"
#include "pdf/annot/pdf_annotation.hpp"
#include "pdf/export_error.hpp"

namespace tavro::pdf {

// The PDF with each group of annotations added to the page of the same position, as annotation
// objects with appearance streams; heights are the sheets' heights in page units, page by page. No
// annotation at all gives the bytes back untouched.
Result<std::vector<std::uint8_t>, PdfExportError> inject_annotations(
    std::vector<std::uint8_t> pdf, const std::vector<double>& heights,
    const std::vector<std::vector<PdfAnnotation>>& groups);

}  // namespace tavro::pdf
