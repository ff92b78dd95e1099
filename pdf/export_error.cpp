/*
 * Builds the errors that carry more than one text and renders every kind as Portuguese text. The
 * two factories for page faults and the one for images fill only the fields their kind uses, and
 * message() reads those same fields back. A new kind therefore needs a way to fill its fields and
 * a case in the switch.
 */
#include "pdf/export_error.hpp"

#include "core/support/plain_number.hpp"
#include "pdf/sheet_progress.hpp"

namespace tavro::pdf {

PdfExportError PdfExportError::invalid_page_selection(std::vector<std::size_t> requested) {
  PdfExportError error(Kind::InvalidPageSelection);
  error.requested_ = std::move(requested);
  return error;
}

PdfExportError PdfExportError::invalid_page_size(double width, double height) {
  PdfExportError error(Kind::InvalidPageSize);
  error.width_ = width;
  error.height_ = height;
  return error;
}

PdfExportError PdfExportError::image(std::string name, std::string text) {
  PdfExportError error(Kind::Image, std::move(text));
  error.name_ = std::move(name);
  return error;
}

std::string PdfExportError::message() const {
  switch (kind_) {
    case Kind::EmptyDocument: return "Documento sem páginas";
    case Kind::InvalidPageSelection: {
      std::string list = "[";
      for (std::size_t i = 0; i < requested_.size(); ++i) {
        // Commas go before each index but the first: a request of 7 and 9 reads "[7, 9]", an empty
        // one "[]".
        if (i > 0) list += ", ";
        list += std::to_string(requested_[i]);
      }
      return "Selecção de páginas inválida (índices: " + list + "])";
    }
    case Kind::InvalidPageSize: {
      std::string text = "Página com dimensões inválidas: ";
      append_plain_number(text, width_);
      text += "\u00d7";
      append_plain_number(text, height_);
      return text;
    }
    case Kind::Font: return "Erro a embeber fonte: " + text_;
    case Kind::Image: return "Erro a embeber imagem '" + name_ + "': " + text_;
    case Kind::Serialize: return "Erro a serializar PDF: " + text_;
    case Kind::Annotations: return "Erro a injectar anotações /Annot: " + text_;
    case Kind::Cancelled: return kExportCancelled;
    case Kind::Other: return "Outro erro: " + text_;
  }
  // Reached only when kind_ holds no listed value, since each case returns.
  return text_;
}

}  // namespace tavro::pdf
