/*
 * Checks how certificate fields, name attributes and signing times are read for a verification
 * result. The certificate test goes through details_of, which issues a certificate from a profile,
 * parses its DER and fills a SignatureVerification; the other two run tables of input text and
 * expected result.
 */
#include <gtest/gtest.h>

#include "sign/distinguished_name.hpp"
#include "sign/verify/certificate_details.hpp"
#include "sign/verify/signing_time.hpp"
#include "sign/x509_support.hpp"
#include "tools/fixtures/test_pki.hpp"

namespace tavro::sign {
namespace {

using fixtures::CertificateProfile;

SignatureVerification details_of(const CertificateProfile& profile) {
  const auto identity = fixtures::issue_test_certificate(profile);
  const auto parsed = parse_certificate_der(identity.certificate_der());
  SignatureVerification result;
  certificate_details(parsed.certificate.get(), result);
  return result;
}

TEST(CertificateDetails, NamesSerialAndKey) {
  CertificateProfile profile;
  profile.subject = {{"C", "PT"}, {"OU", "Obras"}, {"O", "Câmara"}, {"CN", "José Conceição", true}};
  profile.serial = {0xa1, 0xb2};  // stored as 00 A1 B2
  profile.key = fixtures::KeyKind::EcP256;
  const SignatureVerification result = details_of(profile);
  EXPECT_EQ(result.signer_name, "José Conceição");  // a BMPString, read through the name's text form
  EXPECT_EQ(result.signer_organization, "Câmara");
  // The profile is issued without an issuer, so the certificate is its own and both names are the
  // same.
  EXPECT_EQ(result.issuer_common_name, "José Conceição");
  // The leading 00 only keeps the DER integer positive and is dropped. Serial zero consists of
  // that one octet, which stays and reads as 00.
  EXPECT_EQ(result.cert_serial_hex, "a1b2");
  EXPECT_EQ(result.cert_version, 3);
  EXPECT_EQ(result.cert_signature_algorithm, "sha256ECDSA");
  EXPECT_EQ(result.cert_hash_algorithm, "sha256");
  EXPECT_EQ(result.public_key_algorithm, "ECDSA");
  EXPECT_EQ(result.public_key_bits, 256u);
  EXPECT_EQ(result.cert_valid_from, "2024-01-01T00:00:00Z");

  CertificateProfile bare;
  bare.subject = {{"CN", "Só Nome"}};
  bare.serial = {0x00};
  bare.key = fixtures::KeyKind::EcP256;
  const SignatureVerification minimal = details_of(bare);
  EXPECT_FALSE(minimal.signer_organization.has_value());
  EXPECT_EQ(minimal.cert_serial_hex, "00");
}

// The key is matched without regard to case, but only where a comma-separated piece begins, so
// XCN=a holds no CN. An empty value is passed over in favour of a later one, and if there is none
// the result is absent.
TEST(FindDnAttribute, KeyAtAPieceStart) {
  const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
      {"C=PT, OU=Unit, O=Org", "O=", "Org"},
      {"cn=  Ana , O=x", "CN=", "Ana"},
      {"CN=, CN=Rui", "CN=", "Rui"},
      {"XCN=a", "CN=", std::nullopt},
      {"O=", "O=", std::nullopt},
  };
  for (const auto& [name, key, expected] : cases) EXPECT_EQ(find_dn_attribute(name, key), expected) << name;
}

// The accepted rows all mean one instant: 11:30 at +01:30 is 10:00 UTC, and a time without an
// offset is taken as UTC. An offset of 24 hours, a 29 February in 2023 and trailing characters are
// refused.
TEST(ParseSigningTime, Rfc3339AndUtcWithoutOffset) {
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"2024-03-01T10:00:00Z", 1709287200},
      {"2024-03-01T10:00:00", 1709287200},
      {"2024-03-01 10:00:00Z", 1709287200},
      {" 2024-03-01t10:00:00.123z ", 1709287200},
      {"2024-03-01T11:30:00+01:30", 1709287200},
      {"2024-03-01T10:00:00-24:00", std::nullopt},
      {"01/03/2024", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-03-01T10:00:00ZZ", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(parse_signing_time(text), seconds) << text;
  // ASCII whitespace is removed inside the text too, not just at its ends; the no-break space
  // U+00A0 is not ASCII and stays.
  EXPECT_EQ(strip_ascii_whitespace(" a\tb\nc\fd\re\u00a0"), "abcde\u00a0");
}

}  // namespace
}  // namespace tavro::sign
