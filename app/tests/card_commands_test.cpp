/*
 * Runs the smart card commands by name against software tokens and inspects what they answer and
 * write. The set-up points the shared signing settings at one PKCS#11 module and token label and
 * opens a document; a test switches cards by changing that label. Signed packages are verified
 * against the test authority, and the listing of the scratch directory shows whether a command
 * left anything extra behind. The same listing shows that failed commands write no output.
 */
#include <future>

#include <gtest/gtest.h>

#include "app/tests/sign_flow_support.hpp"
#include "core/support/base64.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/softhsm_token.hpp"

namespace tavro::app {
namespace {

class CardCommands : public testing::SignFlow {
 protected:
  // Null when the token tools are not installed, which is why SetUp tests it before reading any
  // card data.
  const fixtures::TestCards* cards = fixtures::test_cards();
  void SetUp() override {
    if (!cards) SKIP_OR_FAIL_UNDER_CI("SoftHSM2 and pkcs11-tool are not installed");
    // The guard covers both assignments, so module and label change together under one lock.
    auto settings = state->sign_settings().lock();
    settings->pkcs11_modules = {cards->card.module};
    settings->pkcs11_token_label = cards->card.label;
    open_document();
  }
  // A null reason stands for a signature without one; the other values are passed as given.
  Json sign_args(const std::filesystem::path& output, const std::string& pin, const Json& reason) {
    return {{"docId", doc_id}, {"outputPath", output.string()}, {"pin", pin}, {"reason", reason}};
  }
};

TEST_F(CardCommands, ReadersAndCertificatesAreListedWithTheirSummaries) {
  EXPECT_EQ(dump_json(json("list_smart_card_readers", Json::object())),
            R"([{"name":"Cartão de Cidadão #1","has_token":true}])");
  const OrderedJson certificates = json("list_certificates", Json::object());
  ASSERT_EQ(certificates.size(), 3u);
  bool saw_signer = false;
  for (const auto& certificate : certificates) {
    std::vector<std::string> keys;
    // OrderedJson keeps keys in the order they were written, so this comparison pins the order as
    // well as the names.
    for (const auto& item : certificate.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"label", "subject", "issuer", "serial", "valid_from", "valid_until",
                                              "is_qualified", "signer_organization"}));
    // The position of the signer in the list is left open, so it is found by its serial, compared
    // as text. Without saw_signer the test would pass even if no entry matched.
    if (certificate["serial"] != "4097") continue;
    saw_signer = true;
    EXPECT_EQ(certificate["label"], "Ana Cartão");
    EXPECT_EQ(certificate["signer_organization"], "Gabinete de Projeto");  // the subject's, not the issuer's
    EXPECT_EQ(certificate["valid_from"], "2024-01-01T00:00:00Z");
    EXPECT_TRUE(certificate["is_qualified"].get<bool>());
  }
  EXPECT_TRUE(saw_signer);

  // A middleware without a card lists no reader; a missing middleware is an error, told apart.
  state->sign_settings().lock()->pkcs11_token_label = "Nenhum";
  EXPECT_EQ(json("list_smart_card_readers", Json::object()), OrderedJson::array());
  // No file of this name was written to the scratch directory, so the module cannot be found. Both
  // commands then report the same cause behind their own prefix.
  state->sign_settings().lock()->pkcs11_modules = {dir.path() / "libpteidpkcs11.so"};
  EXPECT_EQ(run("list_smart_card_readers", Json::object()).error,
            "Erro ao listar leitores: Middleware PKCS#11 não encontrado. Instale a app Autenticação.gov.");
  EXPECT_EQ(run("list_certificates", Json::object()).error,
            "Erro ao listar certificados: Middleware PKCS#11 não encontrado. Instale a app Autenticação.gov.");
}

TEST_F(CardCommands, SignDocumentWritesAPackageThatVerifiesValid) {
  const auto output = dir.path() / "assinado.dwfx";
  // The ampersand in the reason is there to test escaping: it must reach the signature XML as
  // &amp;.
  const OrderedJson info = json("sign_document", sign_args(output, "1234", "Aprovado & visto"));
  EXPECT_EQ(info["signer_name"], "Ana Cartão");
  EXPECT_EQ(info["organization"], "Tavro Test CA");
  EXPECT_EQ(info["algorithm"], "RSA-SHA256");
  EXPECT_TRUE(info["valid"].get<bool>());
  const auto verification = verified(output, cards->pki.ca);
  EXPECT_EQ(verification.status, sign::VerificationStatus::valid()) << verification.status.reason;
  // The time stored in the package must be the one the command reported, not a second reading of
  // the clock.
  EXPECT_EQ(verification.signing_time, info["timestamp"].get<std::string>());
  const std::string document = signature_document(output);
  EXPECT_NE(document.find("Aprovado &amp; visto"), std::string::npos);
  // The exact listing also proves that no temporary file remains. The anchors entry turns up in
  // tests that call verified.
  EXPECT_EQ(files(), (std::vector<std::string>{"anchors", "assinado.dwfx", "plans.dwfx"}));

  const auto without_reason = dir.path() / "sem-razao.dwfx";
  // With a null reason the SignatureReason element is left out altogether, not written empty.
  json("sign_document", sign_args(without_reason, "1234", nullptr));
  EXPECT_EQ(signature_document(without_reason).find("SignatureReason"), std::string::npos);
}

TEST_F(CardCommands, TheCertificateChosenSignsAndOneOutOfItsValidityIsRefusedBeforeThePin) {
  const auto output = dir.path() / "assinado.dwfx";
  Json args = sign_args(output, "1234", nullptr);
  args["certificateSerial"] = "8194";  // the authentication certificate
  const OrderedJson info = json("sign_document", args);
  EXPECT_EQ(info["signer_name"], "Ana Cartão");
  // Both certificates carry the name Ana Cartão, so signer_name cannot tell them apart. Looking
  // for the base64 DER of each one shows which was embedded.
  EXPECT_EQ(signature_document(output).find(base64_encode(cards->pki.signer.certificate_der())), std::string::npos);
  EXPECT_NE(signature_document(output).find(base64_encode(cards->authentication.certificate_der())), std::string::npos);

  state->sign_settings().lock()->pkcs11_token_label = cards->out_of_date.label;
  const auto refused = dir.path() / "expirado.dwfx";
  // 9999 is a wrong PIN for the main card, so an error about the certificate rather than the PIN
  // shows that validity is checked first.
  Json expired = sign_args(refused, "9999", nullptr);
  expired["certificateSerial"] = "48";
  EXPECT_EQ(run("sign_document", expired).error, "Certificado inválido: certificado expirado em 2021-01-01T00:00:00Z");
  expired["certificateSerial"] = "49";
  // Serial 49 fails at the other end of the range, its start date being in the future. Just the
  // prefix is compared, which leaves the date out of the test.
  EXPECT_TRUE(run("sign_document", expired).error.starts_with("Certificado inválido: certificado ainda não válido"));
  EXPECT_FALSE(std::filesystem::exists(refused));
  EXPECT_EQ(files(), (std::vector<std::string>{"assinado.dwfx", "plans.dwfx"}));
}

TEST_F(CardCommands, ASignatureMadeWithAnIntermediateOnTheCardVerifiesWithOnlyTheRootTrusted) {
  state->sign_settings().lock()->pkcs11_token_label = cards->chained.label;
  const auto output = dir.path() / "assinado.dwfx";
  EXPECT_EQ(json("sign_document", sign_args(output, "1234", nullptr))["signer_name"], "Ana Cadeia");
  // Verification gets the root alone as its anchor, so the intermediate has to travel inside the
  // package for the chain to close.
  const auto verification = verified(output, cards->pki.ca);
  EXPECT_EQ(verification.status, sign::VerificationStatus::valid()) << verification.status.reason;
}

TEST_F(CardCommands, FailuresLeaveNoFileAtTheOutput) {
  // The three failures share this path, so a file left by any one of them would show up in the
  // single listing at the end.
  const auto output = dir.path() / "assinado.dwfx";
  EXPECT_TRUE(run("sign_document", sign_args(output, "9999", nullptr)).error.starts_with("PIN inválido ou incorreto"));
  Json missing = sign_args(output, "1234", nullptr);
  missing["docId"] = "nenhum";
  EXPECT_EQ(run("sign_document", missing).error, "Documento não encontrado");
  state->sign_settings().lock()->pkcs11_token_label = "Nenhum";
  EXPECT_EQ(run("sign_document", sign_args(output, "1234", nullptr)).error, "Nenhum cartão inserido no leitor");
  EXPECT_EQ(files(), (std::vector<std::string>{"plans.dwfx"}));
}

TEST_F(CardCommands, TwoSignaturesAtOnceBothSucceed) {
  // launch::async forces a separate thread; the default policy may defer the call until get, and
  // the signatures would then run one after the other. The two outputs differ so that neither
  // overwrites the other.
  auto first = std::async(std::launch::async,
                          [&] { return run("sign_document", sign_args(dir.path() / "a.dwfx", "1234", nullptr)); });
  auto second = std::async(std::launch::async,
                           [&] { return run("sign_document", sign_args(dir.path() / "b.dwfx", "1234", nullptr)); });
  EXPECT_EQ(first.get().kind, CommandAnswer::Kind::Json);
  EXPECT_EQ(second.get().kind, CommandAnswer::Kind::Json);
  EXPECT_EQ(files(), (std::vector<std::string>{"a.dwfx", "b.dwfx", "plans.dwfx"}));
}

}  // namespace
}  // namespace tavro::app
