#pragma once

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/builder/page_layer.hpp"
#include "pdf/export_error.hpp"
#include "pdf/image.hpp"
#include "pdf/text.hpp"

namespace tavro::pdf {

// Draws what the sheet shows, every point mapped into page coordinates. Fails only when an image
// cannot be embedded.
Result<Unit, PdfExportError> page_content_to_pdf(const Page& sheet, PageLayer& layer, PdfFontCache& fonts,
                                                 PdfImageCache& images);

}  // namespace tavro::pdf
