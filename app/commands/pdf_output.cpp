#include "app/commands/pdf_output.hpp"

#include "pdf/annotate.hpp"

namespace tavro::app {

std::optional<std::vector<std::size_t>> sheet_indices(const CommandArgs& args) {
  auto indices = args.optional<std::vector<std::uint64_t>>("pageIndices");
  if (!indices) return std::nullopt;
  return std::vector<std::size_t>(indices->begin(), indices->end());
}

Result<std::vector<std::uint8_t>, pdf::PdfExportError> add_annotations(const PdfRequest& request,
                                                                       std::vector<std::uint8_t> pdf) {
  return pdf::annotate_pdf(request.document->pages, request.page_indices, std::move(pdf), request.annotations);
}

}  // namespace tavro::app
