#include "app/commands/pdf_output.hpp"

namespace tavro::app {

std::optional<std::vector<std::size_t>> sheet_indices(const CommandArgs& args) {
  auto indices = args.optional<std::vector<std::uint64_t>>("pageIndices");
  if (!indices) return std::nullopt;
  return std::vector<std::size_t>(indices->begin(), indices->end());
}

Result<std::vector<std::uint8_t>, pdf::PdfExportError> add_annotations(const PdfRequest& request,
                                                                       std::vector<std::uint8_t> pdf) {
  if (request.annotations.empty()) return pdf;
  return fail(pdf::PdfExportError::annotations("a injecção de anotações ainda não faz parte desta versão"));
}

}  // namespace tavro::app
