#pragma once

#include <set>
#include <string>

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/builder/page_layer.hpp"
#include "pdf/export_error.hpp"
#include "pdf/image.hpp"
#include "pdf/text.hpp"

namespace tavro::pdf {

// Draws one primitive of the sheet (groups with all they hold) under the current transform m, every
// point mapped into page coordinates; paths, texts and images whose layer key names one of
// hidden_layers are left out. Fails only when an image cannot be embedded.
Result<Unit, PdfExportError> primitive_to_pdf(const Primitive& primitive, const Matrix& m, PageLayer& layer,
                                              const Page& sheet, PdfFontCache& fonts, PdfImageCache& images,
                                              const std::set<std::string>& hidden_layers = {});

}  // namespace tavro::pdf
