/*
 * Builds the display text of an AppError from its kind, adding the stored text or index where that
 * kind uses one.
 */
#include "app/dispatch/app_error.hpp"

namespace tavro::app {

std::string AppError::message() const {
  switch (kind_) {
    case Kind::FileOpen: return "Erro ao abrir ficheiro: " + text_;
    case Kind::Io: return "Erro de entrada/saída: " + text_;
    case Kind::DocumentNotFound: return "Documento não encontrado";
    // The index is printed as stored, without adding 1.
    case Kind::PageNotFound: return "Página " + std::to_string(index_) + " não existe";
    case Kind::Merge: return "Erro ao fazer merge de documentos: " + text_;
    case Kind::Convert: return "Erro ao converter para DWFx: " + text_;
    case Kind::Sign: return "Erro na assinatura digital: " + text_;
    case Kind::Other: return text_;
  }
  // Reached only if kind_ holds a value outside the enumerators.
  return text_;
}

}  // namespace tavro::app
