/*
 * Builds the errors that carry numbers and turns any error into its Portuguese text. The factories
 * store their numbers in two shared slots, and message() reads those slots or the detail text
 * according to the kind.
 */
#include "core/model/core_error.hpp"

#include <cstdio>

namespace tavro {

CoreError CoreError::unknown_opcode(std::uint16_t opcode) { return {Kind::UnknownOpcode, opcode, 0}; }

CoreError CoreError::truncated(std::size_t expected, std::size_t found) {
  return {Kind::Truncated, expected, found};
}

CoreError CoreError::page_not_found(std::size_t index, std::size_t count) {
  return {Kind::PageNotFound, index, count};
}

std::string CoreError::message() const {
  switch (kind_) {
    case Kind::Io: return "Erro de I/O: " + detail_;
    case Kind::Zip: return "Erro no arquivo ZIP: " + detail_;
    case Kind::Xml: return "Erro de parsing XML: " + detail_;
    case Kind::InvalidFormat: return "Formato inválido: " + detail_;
    case Kind::ResourceNotFound: return "Recurso não encontrado: " + detail_;
    case Kind::UnknownOpcode: {
      char hex[8];
      // Pads to four digits, so opcode 0x1F shows as 0x001F; 16 bits never need more, which fits
      // the buffer with its terminator.
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(opcode()));
      return std::string("Opcode W2D desconhecido: 0x") + hex;
    }
    case Kind::Truncated:
      return "Dados truncados: esperados " + std::to_string(first_) + " bytes, encontrados " +
             std::to_string(second_);
    case Kind::Unsupported: return "Funcionalidade não suportada: " + detail_;
    case Kind::Decode: return "Erro de descodificação: " + detail_;
    case Kind::PageNotFound:
      // The index is printed as it was given, with no 1 added.
      return "Página " + std::to_string(first_) + " não existe (documento tem " +
             std::to_string(second_) + " páginas)";
  }
  // Reached only if kind_ holds none of the listed values.
  return detail_;
}

}  // namespace tavro
