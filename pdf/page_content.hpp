#pragma once

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/builder/page_layer.hpp"
#include "pdf/export_error.hpp"
#include "pdf/text.hpp"

namespace tavro::pdf {

// Draws one primitive of the sheet (groups with all they hold) under the current transform m, every
// point mapped into page coordinates; fails only when an image cannot be embedded.
Result<Unit, PdfExportError> primitive_to_pdf(const Primitive& primitive, const Matrix& m, PageLayer& layer,
                                              const Page& sheet, PdfFontCache& fonts);

}  // namespace tavro::pdf
