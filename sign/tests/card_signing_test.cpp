/*
 * Exercises signing with a PKCS#11 card on SoftHSM tokens: how module failures turn into errors
 * for the user, how slots and certificates are found, which key signs, and what a wrong PIN, an
 * invalid date or simultaneous commands lead to. The tests of the fixture class share the tokens
 * that cards() lends and sign one fixed digest, except the last, which runs the whole path:
 * prepare a package, sign its digest on the card, embed the result and verify it. The error
 * mapping needs no token and stands outside the fixture.
 */
#include <future>
#include <set>

#include <gtest/gtest.h>

#include "sign/pkcs11_sign/card_signing.hpp"
#include "sign/signature_value_check.hpp"
#include "sign/sign_package.hpp"
#include "sign/tests/signing_fixture.hpp"
#include "sign/verify/verify_package.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/softhsm_token.hpp"

namespace tavro::sign {
namespace {

// The module goes in as a list of one because the settings accept several candidate locations; the
// label limits the search to this token.
CardSettings settings_of(const fixtures::SoftHsmToken& token) { return {{token.module}, token.label}; }

// Turns the fixtures' null pointer into an exception, so that test bodies can use the reference
// without a check of their own.
const fixtures::TestCards& cards() {
  const auto* cards = fixtures::test_cards();
  if (!cards) throw std::runtime_error("no SoftHSM");
  return *cards;
}

class CardSigning : public ::testing::Test {
 protected:
  void SetUp() override {
    // When SetUp skips or fails fatally, gtest does not run the test body, so the bodies can call
    // cards() without meeting its exception.
    if (!fixtures::test_cards()) SKIP_OR_FAIL_UNDER_CI("SoftHSM2 and pkcs11-tool are not installed");
  }
  // The digest is what reaches the card, so any fixed text will do where no package is involved.
  const Sha256Digest digest = sha256(std::string_view("SignedInfo"));
};

// For ReturnValue failures the code decides the kind, and several codes may share one:
// CKR_PIN_INCORRECT and CKR_PIN_INVALID are both WrongPin. For LoadFailed the failure's own kind
// decides, so its row gives MiddlewareNotFound although it carries CKR_GENERAL_ERROR.
TEST(CardErrors, ModuleFailuresAreClassifiedByKind) {
  using Kind = SignError::Kind;
  const struct {
    Pkcs11Failure failure;
    Kind kind;
  } cases[] = {
      {{Pkcs11Failure::Kind::LoadFailed, CKR_GENERAL_ERROR, "x"}, Kind::MiddlewareNotFound},
      {{Pkcs11Failure::Kind::ReturnValue, CKR_PIN_INCORRECT, "x"}, Kind::WrongPin},
      {{Pkcs11Failure::Kind::ReturnValue, CKR_PIN_INVALID, "x"}, Kind::WrongPin},
      {{Pkcs11Failure::Kind::ReturnValue, CKR_TOKEN_NOT_PRESENT, "x"}, Kind::NoCard},
      {{Pkcs11Failure::Kind::ReturnValue, CKR_SLOT_ID_INVALID, "x"}, Kind::NoCard},
      {{Pkcs11Failure::Kind::ReturnValue, CKR_DEVICE_REMOVED, "x"}, Kind::NoCard},
      {{Pkcs11Failure::Kind::ReturnValue, CKR_PIN_LOCKED, "x"}, Kind::PinLocked},
      {{Pkcs11Failure::Kind::ReturnValue, CKR_TOKEN_NOT_RECOGNIZED, "x"}, Kind::UnknownCard},
      {{Pkcs11Failure::Kind::ReturnValue, CKR_DEVICE_ERROR, "C_Login: CKR_DEVICE_ERROR"}, Kind::Pkcs11},
      {{Pkcs11Failure::Kind::MissingFunction, CKR_FUNCTION_NOT_SUPPORTED, "x"}, Kind::Pkcs11},
  };
  for (const auto& c : cases) EXPECT_EQ(map_pkcs11_error(c.failure).kind(), c.kind) << c.failure.rv;
  // Index 8, counted from zero, is the CKR_DEVICE_ERROR row. That code has no kind of its own, so
  // it ends up as Pkcs11, whose message keeps the module's text. A row inserted above it would
  // shift this index.
  EXPECT_EQ(map_pkcs11_error(cases[8].failure).message(), "Erro PKCS#11: C_Login: CKR_DEVICE_ERROR");
  // The user reads what to do, never a PKCS#11 code.
  for (const Kind kind : {Kind::PinLocked, Kind::UnknownCard}) {
    const std::string message = SignError::of(kind).message();
    EXPECT_EQ(message.find("CKR_"), std::string::npos) << message;
  }
  EXPECT_EQ(SignError::of(Kind::PinLocked).message(), "PIN bloqueado: desbloqueie-o com o PUK na app Autenticação.gov");
  // The hint follows in parentheses after the sentence that WrongPin gives without one.
  EXPECT_EQ(SignError::wrong_pin("resta uma tentativa antes de o PIN ser bloqueado").message(),
            "PIN inválido ou incorreto (resta uma tentativa antes de o PIN ser bloqueado)");
}

// A label that matches no token is a count of zero and not an error, while a module path that does
// not exist is an error. That lets a caller tell a missing card from missing middleware.
TEST_F(CardSigning, SlotsAreCountedByTokenLabelAndAMissingModuleIsNotAMissingCard) {
  EXPECT_EQ(count_card_slots(settings_of(cards().card)).value(), 1u);
  CardSettings other = settings_of(cards().card);
  other.token_label = "Nenhum";
  EXPECT_EQ(count_card_slots(other).value(), 0u);
  EXPECT_EQ(count_card_slots({{"/nenhum/libpteidpkcs11.so"}, std::nullopt}).error().kind(),
            SignError::Kind::MiddlewareNotFound);

  // A file that is there but is no library is a missing middleware too; the next location is not tried.
  fixtures::ScratchDir dir;
  const auto not_a_library = dir.write("libpteidpkcs11.so", std::string_view("texto"));
  // A working module stands second and the PIN is right, so a search that went on past the text
  // file would return a signature and fail the expectation below.
  const auto signed_digest = sign_digest_with_card({{not_a_library, cards().card.module}, std::nullopt}, "1234", digest);
  EXPECT_EQ(signed_digest.error().kind(), SignError::Kind::MiddlewareNotFound);
}

TEST_F(CardSigning, CertificatesAreListedWithTheirSummaries) {
  const auto listed = list_card_certificates(settings_of(cards().card));
  ASSERT_TRUE(listed.ok()) << listed.error().message();
  // The set folds repeated names together: three certificates share two common names, which is why
  // the number of summaries is checked separately.
  std::set<std::string> names;
  for (const auto& summary : *listed) names.insert(summary.common_name);
  EXPECT_EQ(names, (std::set<std::string>{"Ana Cartão", "Tavro Test Root"}));
  ASSERT_EQ(listed->size(), 3u);
  for (const auto& summary : *listed) {
    if (summary.serial == "4097") {  // the signing certificate, serial 0x1001
      EXPECT_TRUE(summary.non_repudiation);
      EXPECT_EQ(summary.issuer, "C=PT, O=Tavro Test CA, CN=Tavro Test Root");
    }
  }
}

// Both tokens must give the same signer. Comparing the DER pins down which certificate was chosen,
// and checking the value proves that the key that signed belongs to that certificate.
TEST_F(CardSigning, TheSignatureIsTheSigningKeysAndCarriesItsOwnCertificate) {
  for (const auto* token : {&cards().card, &cards().ca_first}) {
    const auto signature = sign_digest_with_card(settings_of(*token), "1234", digest);
    ASSERT_TRUE(signature.ok()) << token->label << ": " << signature.error().message();
    EXPECT_EQ(signature->certificate_der, cards().pki.signer.certificate_der()) << token->label;
    EXPECT_TRUE(signature_matches_certificate(signature->certificate_der, digest, signature->value));
  }
}

// A serial, given in decimal, overrides the default choice: 0x2002 is 2 * 4096 + 2 = 8194, the
// authentication certificate. A serial that no certificate has is an error; there is no falling
// back to the default.
TEST_F(CardSigning, TheChosenCertificateSignsNotTheFirstSlotsDefault) {
  const auto chosen = sign_digest_with_card(settings_of(cards().card), "1234", digest, "8194");  // 0x2002
  ASSERT_TRUE(chosen.ok()) << chosen.error().message();
  EXPECT_EQ(chosen->certificate_der, cards().authentication.certificate_der());
  EXPECT_TRUE(signature_matches_certificate(chosen->certificate_der, digest, chosen->value));
  const auto missing = sign_digest_with_card(settings_of(cards().card), "1234", digest, "12345");
  EXPECT_EQ(missing.error().kind(), SignError::Kind::NoSigningCertificate);
}

TEST_F(CardSigning, ACertificateOutOfItsValidityIsRefusedBeforeThePinIsTried) {
  // A wrong PIN: were it tried, the answer would be the PIN's.
  const struct {
    const char* serial;
    const char* words;
  } cases[] = {{"48", "certificado expirado em 2021-01-01T00:00:00Z"},
               {"49", "certificado ainda não válido (válido a partir de 2100-01-01T00:00:00Z)"}};
  for (const auto& c : cases) {
    const auto refused = sign_digest_with_card(settings_of(cards().out_of_date), "9999", digest, c.serial);
    ASSERT_FALSE(refused.ok()) << c.serial;
    // The words are the ones signer_validity_refusal produces, behind the prefix of the invalid
    // certificate error.
    EXPECT_EQ(refused.error().message(), std::string("Certificado inválido: ") + c.words);
  }
  // The counterpart: on a card whose certificate is within its dates the same PIN is tried and
  // refused, so the refusals above came from the dates alone.
  EXPECT_TRUE(sign_digest_with_card(settings_of(cards().card), "9999", digest).error().kind() ==
              SignError::Kind::WrongPin);
}

// The intermediates hold what lies between the signer and the root. The plain card carries the
// root as well, as the listing test shows, yet its list is empty: the root is not passed on, since
// a verifier has to trust its own copy.
TEST_F(CardSigning, TheCardsIntermediatesComeWithTheSignatureAndItVerifiesUpToTheRootAlone) {
  const auto signature = sign_digest_with_card(settings_of(cards().chained), "1234", digest);
  ASSERT_TRUE(signature.ok()) << signature.error().message();
  EXPECT_EQ(signature->certificate_der, cards().chained_signer.certificate_der());
  EXPECT_EQ(signature->intermediates, (std::vector<std::vector<std::uint8_t>>{cards().intermediate.certificate_der()}));
  EXPECT_TRUE(sign_digest_with_card(settings_of(cards().card), "1234", digest)->intermediates.empty());
}

TEST_F(CardSigning, AWrongPinIsReportedAndNothingIsSigned) {
  const auto signature = sign_digest_with_card(settings_of(cards().card), "9999", digest);
  ASSERT_FALSE(signature.ok());
  // SoftHSM2 says its tries are running low; that is told, the PKCS#11 code never is.
  EXPECT_EQ(signature.error().kind(), SignError::Kind::WrongPin);
  // Only the beginning is compared, because a hint about the remaining tries may follow it.
  EXPECT_TRUE(signature.error().message().starts_with("PIN inválido ou incorreto")) << signature.error().message();
}

// A PKCS#11 module is initialised once per process, so commands on several threads could disturb
// each other's C_Initialize and C_Finalize. Each of the three must still get its own result.
TEST_F(CardSigning, TwoCardCommandsAtOnceBothSucceed) {
  // The async policy forces a thread for each call; the default policy may defer the work until
  // get() and so run the calls one after another.
  auto sign = std::async(std::launch::async, [&] { return sign_digest_with_card(settings_of(cards().card), "1234", digest); });
  auto list = std::async(std::launch::async, [&] { return list_card_certificates(settings_of(cards().card)); });
  auto again = std::async(std::launch::async, [&] { return sign_digest_with_card(settings_of(cards().card), "1234", digest); });
  EXPECT_TRUE(sign.get().ok());
  EXPECT_TRUE(list.get().ok());
  EXPECT_TRUE(again.get().ok());
}

TEST_F(CardSigning, APackageSignedWithTheCardVerifiesHereAndInXmlsec1WithOnlyTheRootTrusted) {
  // The chained card's signer was issued by an intermediate that only the signature carries.
  for (const auto* token : {&cards().card, &cards().chained}) {
    fixtures::ScratchDir dir;
    const auto package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
    const auto output = dir.path() / "signed.dwfx";
    // The digest depends on the signing time and the reason, so PackageSigning below must repeat
    // both exactly. The signature document is built from those values, and other ones would not
    // match what the card signed.
    const auto prepared = prepare_signature(package, "2025-06-01T10:20:30Z", "Aprovado");
    ASSERT_TRUE(prepared.ok());
    const auto signature = sign_digest_with_card(settings_of(*token), "1234", prepared->signed_info_digest);
    ASSERT_TRUE(signature.ok()) << signature.error().message();
    const PackageSigning signing{package, output, "2025-06-01T10:20:30Z", "Aprovado", signature->certificate_der,
                                 signature->intermediates};
    ASSERT_TRUE(embed_prepared_signature(signing, prepared->parts, signature->value).ok());

    std::filesystem::create_directories(dir.path() / "anchors");
    // Only the root is put among the trust anchors, so the chained card's package verifies only if
    // its intermediate travelled inside the signature.
    dir.write("anchors/ca.pem", cards().pki.ca.certificate_pem());
    const auto verified = verify_package_signatures(output, TrustAnchors::load(dir.path() / "anchors", false));
    ASSERT_TRUE(verified.ok());
    ASSERT_EQ(verified->size(), 1u);
    EXPECT_EQ((*verified)[0].status, VerificationStatus::valid()) << token->label << ": " << (*verified)[0].status.reason;

    if (!testing::have_program("xmlsec1")) continue;
    const std::string report = testing::xmlsec_report(dir, output, cards().pki.ca);
    // OK must stand on a line of its own, either first or after a newline, so a longer word or
    // sentence that contains it does not count.
    EXPECT_TRUE(report.starts_with("OK\n") || report.find("\nOK\n") != std::string::npos) << token->label << ": " << report;
  }
}

}  // namespace
}  // namespace tavro::sign
