/*
 * Builds the display text of a PDF import error by putting a Portuguese prefix, chosen by the
 * error's kind, in front of the text it carries.
 */
#include "pdf-reader/pdf_read_error.hpp"

namespace tavro {

std::string PdfReadError::message() const {
  switch (kind_) {
    case Kind::Io: return "Erro de IO: " + text_;
    case Kind::Parse: return "Erro de parsing PDF (qpdf): " + text_;
    case Kind::Malformed: return "PDF malformado: " + text_;
    case Kind::OcgStructure: return "Estrutura OCG malformada: " + text_;
    case Kind::UnsupportedFontEncoding: return "Encoding de fonte não suportado: " + text_;
    case Kind::Other: return "Outro erro: " + text_;
  }
  return text_;
}

}  // namespace tavro
