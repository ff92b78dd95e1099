/*
 * Fails at once without looking at the data or the title.
 */
#include "app/pdf_import/read_pdf.hpp"

namespace tavro {

Result<Document, PdfReadError> read_pdf(std::span<const std::uint8_t>, std::string_view) {
  return fail(PdfReadError::other("a importação de PDF não está disponível nesta versão"));
}

}  // namespace tavro
