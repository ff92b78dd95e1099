#pragma once

#include <cstddef>
#include <vector>

#include "core/model/annotation_entry.hpp"
#include "pdf-reader/page_frame.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf-reader/pdf_object.hpp"

namespace tavro::pdf_reader {

// The page's markup annotations (lines, arrows, ellipses, rectangles, polygons, polylines, ink strokes,
// free texts, stamps, sticky notes and file attachments) as editable records, in Annots order, mapped onto the sheet through frame. Never fails: what
// cannot be read is left out. Page indices stay 0. Reading stops once more than max_records were made.
std::vector<AnnotationEntry> read_pdf_annotations(const PdfFile& file, const PdfObject& page, const PageFrame& frame,
                                                  std::size_t max_records = static_cast<std::size_t>(-1));

}  // namespace tavro::pdf_reader
