/*
 * Builds the Portuguese text of a SignError from its kind. Some kinds have a fixed sentence and
 * ignore the detail, while others append it after a prefix, so an empty detail there leaves the
 * text ending in a colon and a blank.
 */
#include "sign/sign_error.hpp"

namespace tavro::sign {

std::string SignError::message() const {
  switch (kind_) {
    case Kind::MiddlewareNotFound:
      return "Middleware PKCS#11 não encontrado. Instale a app Autenticação.gov.";
    case Kind::NoReader: return "Nenhum leitor de smartcard detectado";
    case Kind::NoCard: return "Nenhum cartão inserido no leitor";
    // The detail is optional here: "2" gives "PIN inválido ou incorreto (2)", and an empty one
    // drops the brackets.
    case Kind::WrongPin: return detail_.empty() ? "PIN inválido ou incorreto" : "PIN inválido ou incorreto (" + detail_ + ")";
    case Kind::NoSigningCertificate: return "Nenhum certificado de assinatura encontrado no cartão";
    case Kind::NoSigningKey: return "Nenhuma chave de assinatura encontrada no cartão";
    case Kind::Pkcs11: return "Erro PKCS#11: " + detail_;
    case Kind::Signing: return "Erro ao assinar: " + detail_;
    case Kind::XmlDsig: return "Erro ao construir XMLDSig: " + detail_;
    case Kind::OpcEmbed: return "Erro ao embeber assinatura OPC: " + detail_;
    case Kind::Io: return "Erro de I/O: " + detail_;
    case Kind::Zip: return "Erro ao ler/escrever ZIP: " + detail_;
    case Kind::InvalidCertificate: return "Certificado inválido: " + detail_;
    case Kind::Cmd: return "Erro CMD: " + detail_;
    case Kind::CmdNetwork: return "Erro de rede CMD: " + detail_;
    case Kind::PinLocked: return "PIN bloqueado: desbloqueie-o com o PUK na app Autenticação.gov";
    case Kind::UnknownCard: return "Cartão não reconhecido: confirme que é um Cartão de Cidadão e que está bem inserido";
  }
  // Reached only by a value outside the enumeration, since each kind returns above.
  return detail_;
}

}  // namespace tavro::sign
