/*
 * Pins the exact results of three small helpers: the display texts of SignError, the UTC
 * formatting of epoch seconds, and the organisation taken from a distinguished name. They share no
 * state, and each test is a table or list of inputs with literal expected outputs.
 */
#include <gtest/gtest.h>

#include "sign/distinguished_name.hpp"
#include "sign/sign_error.hpp"
#include "sign/utc_timestamp.hpp"

namespace tavro::sign {
namespace {

using Kind = SignError::Kind;

// Kinds without a detail have a fixed sentence, while the others append the detail after a colon.
// I/O errors come from their own factory, io, not from of.
TEST(SignError, DisplayTexts) {
  const std::pair<SignError, std::string> cases[] = {
      {SignError::of(Kind::MiddlewareNotFound),
       "Middleware PKCS#11 não encontrado. Instale a app Autenticação.gov."},
      {SignError::of(Kind::NoReader), "Nenhum leitor de smartcard detectado"},
      {SignError::of(Kind::NoCard), "Nenhum cartão inserido no leitor"},
      {SignError::of(Kind::WrongPin), "PIN inválido ou incorreto"},
      {SignError::of(Kind::NoSigningCertificate), "Nenhum certificado de assinatura encontrado no cartão"},
      {SignError::of(Kind::NoSigningKey), "Nenhuma chave de assinatura encontrada no cartão"},
      {SignError::of(Kind::Pkcs11, "x"), "Erro PKCS#11: x"},
      {SignError::of(Kind::Signing, "x"), "Erro ao assinar: x"},
      {SignError::of(Kind::XmlDsig, "x"), "Erro ao construir XMLDSig: x"},
      {SignError::of(Kind::OpcEmbed, "x"), "Erro ao embeber assinatura OPC: x"},
      {SignError::io("x"), "Erro de I/O: x"},
      {SignError::of(Kind::Zip, "x"), "Erro ao ler/escrever ZIP: x"},
      {SignError::of(Kind::InvalidCertificate, "x"), "Certificado inválido: x"},
      {SignError::of(Kind::Cmd, "x"), "Erro CMD: x"},
      {SignError::of(Kind::CmdNetwork, "x"), "Erro de rede CMD: x"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

TEST(FormatUtcTimestamp, EpochNeighboursAndLimits) {
  EXPECT_EQ(format_utc_timestamp(0), "1970-01-01T00:00:00Z");
  // Negative seconds must round down to the previous day: -1 is day -1 at second 86399, not a
  // negative time on day 0.
  EXPECT_EQ(format_utc_timestamp(-1), "1969-12-31T23:59:59Z");
  EXPECT_EQ(format_utc_timestamp(1709283907), "2024-03-01T09:05:07Z");
  EXPECT_EQ(format_utc_timestamp(951782400), "2000-02-29T00:00:00Z");
  // Values at the limits of the integer range give the epoch text instead of an error, so that
  // text alone does not prove the input was 0.
  EXPECT_EQ(format_utc_timestamp(INT64_MAX), "1970-01-01T00:00:00Z");
  EXPECT_EQ(format_utc_timestamp(INT64_MIN), "1970-01-01T00:00:00Z");
}

// Pieces are split at commas, and a space after the comma is optional. The key must be exactly
// "O=", so OU= and o= do not match. A space after the equals sign is kept, an empty value is not
// the same as a missing one, and a comma within a value cuts it short.
TEST(DnOrganization, FirstExactPieceWins) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"C=PT, O=Cartão de Cidadão, OU=Cidadão Português, CN=Ana", "Cartão de Cidadão"},
      {"OU=Unit, O=Org, O=Second", "Org"},
      {"CN=Ana, O= Spaced", " Spaced"},
      {"CN=Ana,O=", ""},
      {"CN=Ana", std::nullopt},
      {"", std::nullopt},
      {"O=Silva, Lda, CN=X", "Silva"},
      {"o=Example", std::nullopt},
  };
  for (const auto& [name, organization] : cases) EXPECT_EQ(dn_organization(name), organization) << name;
}

}  // namespace
}  // namespace tavro::sign
