#include "app/commands/pdf_output.hpp"

#include "core/support/replace_file.hpp"
#include "pdf/annotate.hpp"
#include "pdf/document.hpp"

namespace tavro::app {
namespace {

// Adds the request's annotations to a PDF made of its sheets and writes it over path.
Result<Unit, std::string> save_annotated_pdf(const PdfRequest& request, std::vector<std::uint8_t> pdf,
                                             const std::string& path, const PdfStepTexts& texts) {
  auto annotated =
      pdf::annotate_pdf(request.document->pages, request.page_indices, std::move(pdf), request.annotations);
  if (!annotated) return fail(std::string(texts.annotating) + annotated.error().message());
  auto saved = replace_file(path, *annotated);
  if (!saved) return fail(std::string(texts.saving) + saved.error());
  return Unit{};
}

}  // namespace

PdfRequest pdf_request(DocumentSnapshot document, const CommandArgs& args) {
  std::optional<std::vector<std::size_t>> indices;
  if (auto given = args.optional<std::vector<std::uint64_t>>("pageIndices"))
    indices.emplace(given->begin(), given->end());
  return {std::move(document), std::move(indices),
          to_pdf_annotations(args.optional<std::vector<AnnotationInfo>>("annotations"))};
}

Result<Unit, std::string> save_vector_pdf(const PdfRequest& request, const std::string& path,
                                          const PdfStepTexts& texts, const pdf::SheetProgress& progress) {
  auto written = pdf::write_pdf(request.document, request.page_indices, progress);
  if (!written && written.error().kind() == pdf::PdfExportError::Kind::Cancelled)
    return fail(std::string(pdf::kExportCancelled));
  if (!written) return fail(std::string(texts.writing) + written.error().message());
  return save_annotated_pdf(request, std::move(written).value(), path, texts);
}

}  // namespace tavro::app
