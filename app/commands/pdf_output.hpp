#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/dispatch/command_args.hpp"
#include "app/dispatch/pdf_annotation.hpp"
#include "app/state/app_state.hpp"
#include "core/support/result.hpp"
#include "pdf/export_error.hpp"

namespace tavro::app {

// What the PDF commands write: a document's selected sheets with the front-end's annotations.
struct PdfRequest {
  DocumentSnapshot document;
  std::optional<std::vector<std::size_t>> page_indices;
  std::vector<PdfAnnotation> annotations;
};

// The optional "pageIndices" argument.
std::optional<std::vector<std::size_t>> sheet_indices(const CommandArgs& args);

// The PDF made of the request's sheets, with its annotations added on their pages; the very bytes when
// there are none.
Result<std::vector<std::uint8_t>, pdf::PdfExportError> add_annotations(const PdfRequest& request,
                                                                       std::vector<std::uint8_t> pdf);

}  // namespace tavro::app
