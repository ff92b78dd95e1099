/*
 * Drives the two-step signing commands against a local HTTPS service. cmd_sign_init fetches the
 * certificate, sends the PIN and leaves a pending session that owns an unsigned package;
 * cmd_sign_complete passes on the one-time code, writes the signed output and ends the session.
 * The tests watch the number of pending sessions and the directory listing, because a refused or
 * abandoned signature must leave neither a session nor a package behind.
 */
#include <gtest/gtest.h>

#include "app/signing/cmd_session.hpp"
#include "app/tests/sign_flow_support.hpp"
#include "core/support/base64.hpp"
#include "tools/fixtures/cmd_stand_in.hpp"

namespace tavro::app {
namespace {

class CmdCommands : public testing::SignFlow {
 protected:
  // A function-local static is built on first use and then kept, so the tests in one run share the
  // same authority and signer.
  static const fixtures::TestPki& pki() {
    static const fixtures::TestPki pki = fixtures::make_test_pki("Rui Móvel");
    return pki;
  }
  // Declaration order matters here: members are initialised from top to bottom, and stand_in needs
  // tls to be built already.
  fixtures::TestIdentity tls = fixtures::issue_loopback_tls_identity(pki().ca);
  fixtures::CmdStandIn stand_in{tls, pki().signer};
  const std::filesystem::path output = dir.path() / "assinado.dwfx";

  void SetUp() override {
    auto settings = state->sign_settings().lock();
    settings->cmd_preproduction_endpoint = stand_in.endpoint();
    // The test arguments set staging to true, which must select the preproduction endpoint. A
    // command that took the production one would get this other address and miss the test service.
    settings->cmd_production_endpoint = "https://127.0.0.1:1/nenhum";
    // The service's TLS identity is issued by this authority, so the client needs its certificate
    // to accept the connection. Writing it also explains tls-ca.pem in the listings below.
    settings->cmd_ca_file = dir.write("tls-ca.pem", pki().ca.certificate_pem());
    open_document();
  }
  Json init_args(const Json& reason = nullptr) {
    return {{"docId", doc_id}, {"outputPath", output.string()}, {"phone", "+351 912345678"}, {"pin", "1234"},
            {"reason", reason}, {"appId", "app-1"}, {"staging", true}};
  }
  // The default code is the one the service accepts; a test passes another to provoke a refusal.
  Json complete_args(const std::string& process_id, const std::string& otp = fixtures::CmdStandIn::kOtp) {
    return {{"processId", process_id}, {"otp", otp}, {"appId", "app-1"}, {"staging", true}};
  }
  std::size_t pending() { return state->cmd_sessions().lock()->size(); }
};

TEST_F(CmdCommands, InitThenCompleteSignsThePackageAndEndsTheSession) {
  // The answer is a two-element array: the certificate summary first, then the process id that
  // cmd_sign_complete needs.
  const OrderedJson started = json("cmd_sign_init", init_args("Visto"));
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0]["label"], "Rui Móvel");
  EXPECT_TRUE(started[0]["is_qualified"].get<bool>());
  const std::string process_id = started[1];
  EXPECT_FALSE(std::filesystem::exists(output));  // nothing at the output until it is signed
  // Request 0 fetched the certificate, so the PIN appears first in request 1.
  EXPECT_NE(stand_in.requests()[1].find("<pin>1234</pin>"), std::string::npos);

  const OrderedJson info = json("cmd_sign_complete", complete_args(process_id));
  EXPECT_EQ(info["signer_name"], "Rui Móvel");
  EXPECT_EQ(info["organization"], "Tavro Test CA");
  const auto verification = verified(output, pki().ca);
  EXPECT_EQ(verification.status, sign::VerificationStatus::valid()) << verification.status.reason;
  EXPECT_EQ(verification.signing_time, info["timestamp"].get<std::string>());
  EXPECT_NE(signature_document(output).find("Visto"), std::string::npos);
  EXPECT_EQ(pending(), 0u);
  // A finished session is gone, so repeating the call with the same id and a correct code is
  // refused instead of signing again.
  EXPECT_EQ(run("cmd_sign_complete", complete_args(process_id)).error, "Processo CMD não encontrado: " + process_id);
  EXPECT_EQ(files(), (std::vector<std::string>{"anchors", "assinado.dwfx", "plans.dwfx", "tls-ca.pem"}));
}

TEST_F(CmdCommands, ServiceFaultsAreCmdErrorsAndLeaveNothingBehind) {
  // The fault sits on the call after GetCertificate, so init fails when it is already under way
  // and still has to clean up its session and package.
  stand_in.fault("CCMovelSign", "Utilizador sem CMD");
  EXPECT_EQ(run("cmd_sign_init", init_args()).error, "Erro CMD: Utilizador sem CMD");
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(files(), (std::vector<std::string>{"plans.dwfx", "tls-ca.pem"}));
  Json missing = init_args();
  missing["docId"] = "nenhum";
  EXPECT_EQ(run("cmd_sign_init", missing).error, "Documento não encontrado");
}

TEST_F(CmdCommands, AnExpiredCertificateIsRefusedBeforeThePinIsSentAndNothingIsWritten) {
  fixtures::CertificateProfile profile;
  profile.subject = {{"CN", "Rui Expirado"}};
  profile.not_before = 1577836800;  // 2020-01-01
  // This is the instant the error text must print, 1609459200 being 2021-01-01T00:00:00Z.
  profile.not_after = 1609459200;   // 2021-01-01
  const auto expired = fixtures::issue_test_certificate(profile, &pki().ca);
  // Here the service answers with bare base64 DER, while the intermediate test below answers with
  // PEM; the command reads both forms.
  stand_in.answer_certificate(base64_encode(expired.certificate_der()));
  EXPECT_EQ(run("cmd_sign_init", init_args()).error, "Certificado inválido: certificado expirado em 2021-01-01T00:00:00Z");
  ASSERT_EQ(stand_in.requests().size(), 1u);  // GetCertificate only: no PIN went out
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(files(), (std::vector<std::string>{"plans.dwfx", "tls-ca.pem"}));
}

TEST_F(CmdCommands, TheServicesIntermediatesAreEmbeddedSoTheRootAloneVerifies) {
  fixtures::CertificateProfile authority;
  authority.subject = {{"CN", "CMD Sub CA"}};
  authority.ca = true;
  const auto intermediate = fixtures::issue_test_certificate(authority, &pki().ca);
  fixtures::CertificateProfile person;
  person.subject = {{"CN", "Rui Cadeia"}};
  person.key_usages = {"critical,nonRepudiation"};
  // The chain has three links: the test root issues CMD Sub CA, which issues Rui Cadeia. The
  // signer is therefore not issued by the root directly.
  const auto signer = fixtures::issue_test_certificate(person, &intermediate);
  fixtures::CmdStandIn chained{tls, signer};
  // The signer's certificate comes first and its issuer second, joined as one PEM text.
  chained.answer_certificate(signer.certificate_pem() + intermediate.certificate_pem());
  state->sign_settings().lock()->cmd_preproduction_endpoint = chained.endpoint();
  const std::string process_id = json("cmd_sign_init", init_args())[1];
  EXPECT_EQ(json("cmd_sign_complete", complete_args(process_id))["signer_name"], "Rui Cadeia");
  // Only the root is handed over as an anchor, so a valid result depends on the intermediate
  // having been embedded from the service's answer.
  const auto verification = verified(output, pki().ca);
  EXPECT_EQ(verification.status, sign::VerificationStatus::valid()) << verification.status.reason;
}

TEST_F(CmdCommands, ARefusedCodeEndsTheSessionWithoutAFile) {
  const std::string process_id = json("cmd_sign_init", init_args())[1];
  // One wrong code uses up the session: the correct code sent next finds no process, and the
  // unsigned package has been removed as well.
  EXPECT_EQ(run("cmd_sign_complete", complete_args(process_id, "000000")).error, "Erro CMD: Invalid OTP");
  EXPECT_EQ(run("cmd_sign_complete", complete_args(process_id)).error, "Processo CMD não encontrado: " + process_id);
  EXPECT_EQ(files(), (std::vector<std::string>{"plans.dwfx", "tls-ca.pem"}));
}

TEST_F(CmdCommands, AWrongSignatureValueOrAChangedPackageIsRefused) {
  stand_in.answer_wrong_signatures();
  const std::string wrong = json("cmd_sign_init", init_args())[1];
  // The service answers normally but with a value that does not fit the certificate, so the
  // command must check the signature itself before it writes the output.
  EXPECT_EQ(run("cmd_sign_complete", complete_args(wrong)).error,
            "Erro ao assinar: a assinatura do serviço não corresponde ao certificado");

  const std::string changed = json("cmd_sign_init", init_args())[1];
  // auto copies the path while the lock is held, so it stays usable after the guard goes and the
  // session is destroyed.
  const auto unsigned_package = state->cmd_sessions().lock()->at(changed)->unsigned_package.path();
  fixtures::SignableDwfxSpec other;
  other.pages = 1;
  // The replacement is itself a signable package, so the refusal is about the change and not about
  // a broken file. Wrong signatures are still switched on, yet the altered package is what gets
  // reported, so that check comes first.
  dir.write(unsigned_package.filename().string(), fixtures::signable_dwfx_package(other));
  EXPECT_EQ(run("cmd_sign_complete", complete_args(changed)).error,
            "Erro ao assinar: o pacote foi alterado desde o início da assinatura");
  EXPECT_EQ(files(), (std::vector<std::string>{"plans.dwfx", "tls-ca.pem"}));
}

TEST_F(CmdCommands, StalledUnsafeAndUntrustedServicesAreNetworkErrors) {
  // The shortened timeout lets the stalled call give up after 300 ms, which keeps the test quick.
  state->sign_settings().lock()->cmd_timeout = std::chrono::milliseconds(300);
  stand_in.stall("GetCertificate");
  EXPECT_TRUE(run("cmd_sign_init", init_args()).error.starts_with("Erro de rede CMD: "));

  // Host and port stay the same and the scheme changes to http. The test compares the prefix
  // alone, leaving the rest of the network error open.
  const std::string plain = "http://127.0.0.1:" + std::to_string(stand_in.port()) + "/mobileKey/services/CMDSignature";
  state->sign_settings().lock()->cmd_preproduction_endpoint = plain;
  EXPECT_TRUE(run("cmd_sign_init", init_args()).error.starts_with("Erro de rede CMD: "));
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(files(), (std::vector<std::string>{"plans.dwfx", "tls-ca.pem"}));
}

TEST_F(CmdCommands, ASessionNeverCompletedExpiresWithItsFile) {
  const std::string process_id = json("cmd_sign_init", init_args())[1];
  // The clock reading is an argument, so the test can pass a moment one minute beyond the lifetime
  // instead of waiting for it.
  const auto later = std::chrono::steady_clock::now() + kCmdSessionLifetime + std::chrono::minutes(1);
  // The expired sessions are moved out of the map into a temporary that dies at the end of this
  // statement, and their unsigned packages go with them, as the listing then shows.
  EXPECT_EQ(take_expired_sessions(*state->cmd_sessions().lock(), later).size(), 1u);
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(files(), (std::vector<std::string>{"plans.dwfx", "tls-ca.pem"}));
  EXPECT_EQ(run("cmd_sign_complete", complete_args(process_id)).error, "Processo CMD não encontrado: " + process_id);
}

}  // namespace
}  // namespace tavro::app
