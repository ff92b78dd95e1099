#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/command_args.hpp"
#include "app/dispatch/pdf_annotation.hpp"
#include "app/state/app_state.hpp"
#include "core/support/result.hpp"
#include "pdf/sheet_progress.hpp"

namespace tavro::app {

// What the PDF commands write: a document's selected sheets with the front-end's annotations.
struct PdfRequest {
  DocumentSnapshot document;
  std::optional<std::vector<std::size_t>> page_indices;
  std::vector<PdfAnnotation> annotations;
};

// The request for the document from the optional "pageIndices" and "annotations" arguments.
PdfRequest pdf_request(DocumentSnapshot document, const CommandArgs& args);

// What the message of a failed step starts with; each command words its own.
struct PdfStepTexts {
  std::string_view writing, saving;
};

// Writes the request's sheets over path as a vector PDF with its annotations, onto the disk as it is
// made; a failed or cancelled export leaves any earlier file as it was. A cancelled export fails with
// pdf::kExportCancelled as it stands.
Result<Unit, std::string> save_vector_pdf(const PdfRequest& request, const std::string& path,
                                          const PdfStepTexts& texts, const pdf::SheetProgress& progress = {});

}  // namespace tavro::app
