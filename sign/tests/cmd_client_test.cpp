/*
 * Checks the client of the mobile-key SOAP service: the envelopes it builds, how it reads answers,
 * and its three operations over TLS against a server on the loopback address. The operations build
 * on each other: cmd_get_certificate fetches the signer's certificate, cmd_mobile_sign submits a
 * digest and returns a process id, and cmd_validate_otp trades that id and the one-time code for
 * the signature. The envelope and answer tests need no server; the tests of the fixture class each
 * get their own.
 */
#include <gtest/gtest.h>

#include "core/support/base64.hpp"
#include "sign/cmd_sign/cmd_client.hpp"
#include "sign/signature_value_check.hpp"
#include "sign/tests/signing_fixture.hpp"
#include "tools/fixtures/cmd_stand_in.hpp"

namespace tavro::sign {
namespace {

// The first envelope is compared whole, the other two by the fragment that sets them apart.
// Ampersands, less-than signs and quotes in values are escaped, so an application id or PIN that
// contains them cannot change the structure of the XML.
TEST(CmdEnvelopes, AreLaidOutLineByLineWithEscapedValues) {
  EXPECT_EQ(get_certificate_envelope("http://ns/", "a&b<c", "+351 912"),
            "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:cmd=\"http://ns/\">\n"
            "  <soapenv:Body>\n"
            "    <cmd:GetCertificate>\n"
            "      <applicationId>a&amp;b&lt;c</applicationId>\n"
            "      <userId>+351 912</userId>\n"
            "    </cmd:GetCertificate>\n"
            "  </soapenv:Body>\n"
            "</soapenv:Envelope>");
  // This operation wraps its fields in a request element, and the digest travels as base64 text.
  const std::string sign = mobile_sign_envelope("http://ns/", "app", "912", "12\"34", "aGFzaA==");
  EXPECT_NE(sign.find("\n    <cmd:CCMovelSign>\n      <request>\n        <applicationId>app</applicationId>\n"
                      "        <docName>DWFx Document</docName>\n        <hash>aGFzaA==</hash>\n"
                      "        <pin>12&quot;34</pin>\n        <mobileNumber>912</mobileNumber>\n      </request>\n"),
            std::string::npos)
      << sign;
  EXPECT_NE(validate_otp_envelope("http://ns/", "app", "p1", "123456")
                .find("      <otp>123456</otp>\n      <processId>p1</processId>\n      <applicationId>app</applicationId>\n"),
            std::string::npos);
}

// An element is found by its local name, whatever its prefix or attributes. Its text includes that
// of nested elements and loses the whitespace around it. Comments and CDATA sections are not
// elements, so a return quoted inside one is not taken for the answer. A missing element gives no
// value, an empty one an empty string.
TEST(CmdAnswers, AreReadAsXmlWhateverTheirPrefixesWithEntitiesDecoded) {
  const struct {
    const char* answer;
    std::optional<std::string> text;
  } cases[] = {
      {"<a><return>  abc \n</return></a>", "abc"},
      {"<ns2:r xmlns:ns2=\"urn:x\"><ns2:return>abc</ns2:return></ns2:r>", "abc"},
      {"<return id=\"1\">abc</return>", "abc"},
      {"<return></return>", ""},
      {"<return><b>x</b>y</return>", "xy"},
      {"<return>a&amp;b&#x3c;c</return>", "a&b<c"},
      {"<a><!-- <return>falso</return> --><return>certo</return></a>", "certo"},
      {"<a><![CDATA[<return>falso</return>]]><return>certo</return></a>", "certo"},
      {"<a><other/></a>", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto answer = read_cmd_answer(c.answer);
    ASSERT_TRUE(answer.ok()) << c.answer << ": " << answer.error().message();
    EXPECT_EQ(answer->element_text("return"), c.text) << c.answer;
  }
  // An element left open, an empty answer and a document with a DOCTYPE are refused alike;
  // refusing the last means that entities it defines are not expanded.
  for (const char* broken : {"<return>abc", "", "<!DOCTYPE a [<!ENTITY x \"y\">]><return>&x;</return>"}) {
    const auto answer = read_cmd_answer(broken);
    ASSERT_FALSE(answer.ok()) << broken;
    EXPECT_TRUE(answer.error().message().starts_with("Erro CMD: Resposta CMD não é XML válido")) << answer.error().message();
  }
}

// The order of the members matters, since C++ initialises them as declared: tls is issued by the
// CA in pki, stand_in serves with tls, and service needs the running server's endpoint and a CA
// file written into dir.
class CmdClient : public ::testing::Test {
 protected:
  const fixtures::TestPki& pki = testing::test_pki();
  fixtures::ScratchDir dir;
  fixtures::TestIdentity tls = fixtures::issue_loopback_tls_identity(pki.ca);
  fixtures::CmdStandIn stand_in{tls, pki.signer};
  CmdService service{stand_in.endpoint(), "http://ns/", dir.write("ca.pem", pki.ca.certificate_pem())};
};

TEST_F(CmdClient, TheThreeOperationsGiveCertificateProcessAndSignature) {
  const auto certificate = cmd_get_certificate(service, "app", "+351 912345678");
  ASSERT_TRUE(certificate.ok()) << certificate.error().message();
  EXPECT_EQ(certificate->der, pki.signer.certificate_der());
  EXPECT_TRUE(certificate->intermediates.empty());
  const Sha256Digest digest = sha256(std::string_view("SignedInfo"));
  // The digest itself is sent, so the signature that comes back can be checked directly against it
  // and the certificate fetched before.
  const auto process = cmd_mobile_sign(service, "app", "+351 912345678", "1234", base64_encode(digest));
  ASSERT_TRUE(process.ok()) << process.error().message();
  EXPECT_EQ(*process, "proc-1");
  // A wrong code does not end the process: it brings back the service's own error text, and the
  // right code is then accepted for the same process id.
  const auto refused = cmd_validate_otp(service, "app", *process, "000000");
  EXPECT_EQ(refused.error().message(), "Erro CMD: Invalid OTP");
  const auto signature = cmd_validate_otp(service, "app", *process, fixtures::CmdStandIn::kOtp);
  ASSERT_TRUE(signature.ok()) << signature.error().message();
  EXPECT_TRUE(signature_matches_certificate(certificate->der, digest, *signature));
}

TEST_F(CmdClient, ACertificateGivenAsPemComesWithItsChainInOrderAndTheRootLeftOut) {
  fixtures::CertificateProfile authority;
  authority.subject = {{"CN", "Sub CA"}};
  authority.ca = true;
  const auto intermediate = fixtures::issue_test_certificate(authority, &pki.ca);
  fixtures::CertificateProfile person;
  person.subject = {{"CN", "Rui"}};
  // The chain runs from Rui through Sub CA to the test root, so Sub CA is the one certificate
  // expected among the intermediates.
  const auto signer = fixtures::issue_test_certificate(person, &intermediate);
  // The root first and the intermediate last: the order is the chain's, not the answer's.
  stand_in.answer_certificate(signer.certificate_pem() + pki.ca.certificate_pem() + intermediate.certificate_pem());
  const auto certificate = cmd_get_certificate(service, "app", "912");
  ASSERT_TRUE(certificate.ok()) << certificate.error().message();
  EXPECT_EQ(certificate->der, signer.certificate_der());
  EXPECT_EQ(certificate->intermediates, (std::vector<std::vector<std::uint8_t>>{intermediate.certificate_der()}));

  // One unreadable block spoils the whole answer, even when the signer's certificate before it is
  // good.
  stand_in.answer_certificate(signer.certificate_pem() + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
  EXPECT_EQ(cmd_get_certificate(service, "app", "912").error().message(), "Erro CMD: Certificado CMD em PEM ilegível");
}

// The first service speaks plain HTTP to the server's port, the second trusts the CA of a freshly
// made PKI that did not issue the server's certificate.
TEST_F(CmdClient, PlainHttpUntrustedServersAndStallsAreNetworkErrors) {
  CmdService plain = service;
  plain.endpoint = "http://127.0.0.1:" + std::to_string(stand_in.port()) + "/mobileKey/services/CMDSignature";
  CmdService untrusted = service;
  untrusted.ca_file = dir.write("other.pem", fixtures::make_test_pki().ca.certificate_pem());
  for (const CmdService& refused : {plain, untrusted}) {
    const auto answer = cmd_get_certificate(refused, "app", "912");
    ASSERT_FALSE(answer.ok()) << refused.endpoint;
    EXPECT_EQ(answer.error().kind(), SignError::Kind::CmdNetwork) << answer.error().message();
  }
  // Neither attempt may get as far as sending a request, because that would hand the application
  // id and phone number to a server that has not been authenticated.
  EXPECT_TRUE(stand_in.requests().empty());

  stand_in.stall("GetCertificate");
  CmdService impatient = service;
  // The server now holds back its answer, so the client has to give up on its own; the short limit
  // keeps the test quick.
  impatient.timeout = std::chrono::milliseconds(300);
  const auto stalled = cmd_get_certificate(impatient, "app", "912");
  ASSERT_FALSE(stalled.ok());
  EXPECT_TRUE(stalled.error().message().starts_with("Erro de rede CMD: ")) << stalled.error().message();
}

}  // namespace
}  // namespace tavro::sign
