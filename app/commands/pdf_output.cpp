/*
 * Turns command arguments into a PDF request and writes it as a vector PDF through a writer
 * module, which is either linked in or reached by its file and entry names. Both the export and
 * the save command use these two functions, each with its own error prefixes.
 */
#include "app/commands/pdf_output.hpp"

#include "core/support/module_loader.hpp"
#include "core/support/replace_file.hpp"
#include "pdf/pdf_writer_module.hpp"

// Present when the program links the vector writer itself.
extern "C" const tavro::pdf::PdfWriterModule* tavro_pdf_writer_module() __attribute__((weak));

namespace tavro::app {
namespace {

Result<const pdf::PdfWriterModule*, std::string> pdf_writer() {
  return module_table<pdf::PdfWriterModule>(tavro_pdf_writer_module, pdf::kPdfWriterModuleFile,
                                            pdf::kPdfWriterModuleEntry);
}

}  // namespace

PdfRequest pdf_request(DocumentSnapshot document, const CommandArgs& args) {
  std::optional<std::vector<std::size_t>> indices;
  // Absent indices stay absent, which is not the same as an empty list: that one is passed on as a
  // selection of no sheets.
  if (auto given = args.optional<std::vector<std::uint64_t>>("pageIndices"))
    indices.emplace(given->begin(), given->end());
  return {std::move(document), std::move(indices),
          to_pdf_annotations(args.optional<std::vector<AnnotationInfo>>("annotations"))};
}

Result<Unit, std::string> save_vector_pdf(const PdfRequest& request, const std::string& path,
                                          const PdfStepTexts& texts, const pdf::SheetProgress& progress) {
  // The writer is obtained before the output is opened, so a missing module fails without touching
  // the path.
  const auto writer = pdf_writer();
  if (!writer) return fail(std::string(texts.writing) + writer.error());
  // The pages go to the disk as the file is made, each with its annotations.
  return replace_file_streamed(path, texts.saving, [&](std::FILE* file) -> Result<Unit, std::string> {
    auto written = (*writer)->write(request.document, request.page_indices, progress, request.annotations, file);
    // Cancellation is sorted out first, so that its text goes out without the prefix of a writing
    // failure.
    if (!written && written.error().kind() == pdf::PdfExportError::Kind::Cancelled)
      return fail(std::string(pdf::kExportCancelled));
    if (!written) return fail(std::string(texts.writing) + written.error().message());
    return Unit{};
  });
}

}  // namespace tavro::app
