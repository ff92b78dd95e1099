/*
 * Checks the summary made from a certificate's DER: names as text, common name, organization,
 * decimal serial, non-repudiation flag, validity dates and base64, and the error for bytes that do
 * not parse. Most tests shape a profile with named() and pass it to summary_of(), which issues the
 * certificate and summarizes it. The tests about the raw bytes issue a certificate themselves and
 * call summarize_certificate directly.
 */
#include <gtest/gtest.h>

#include "core/support/base64.hpp"
#include "sign/pkcs11_sign/certificate_summary.hpp"
#include "tools/fixtures/test_pki.hpp"

namespace tavro::sign {
namespace {

using fixtures::CertificateProfile;
using fixtures::NameAttribute;

CertSummary summary_of(const CertificateProfile& profile, const std::string& default_name = "CMD") {
  const auto certificate = fixtures::issue_test_certificate(profile);
  auto summary = summarize_certificate(certificate.certificate_der(), default_name);
  // ASSERT cannot be used in a function that returns a value, so a failure is recorded here and an
  // empty summary returned, which the caller can still compare without reading an absent result.
  EXPECT_TRUE(summary.ok()) << summary.error().message();
  return summary.ok() ? *summary : CertSummary{};
}

CertificateProfile named(std::vector<NameAttribute> subject) {
  CertificateProfile profile;
  profile.subject = std::move(subject);
  profile.key = fixtures::KeyKind::EcP256;  // quick to make
  return profile;
}

// The text keeps the certificate's own order and escapes nothing, so the comma in "Silva, Ana"
// stays bare. The common name is still the whole value, which cutting the text at commas would not
// give. Without a CN the default name is used, while a CN that is present but empty gives an empty
// name.
TEST(CertificateSummary, NamesAndCommonName) {
  struct Case {
    std::vector<NameAttribute> subject;
    std::string text;
    std::string common_name;
  };
  // In an attribute, a third value of true asks for a BMPString, and a fourth joins it to the
  // attribute before it in the same name component, which the text shows with a plus sign.
  const Case cases[] = {
      {{{"C", "PT"}, {"O", "Example"}, {"GN", "Ana"}, {"CN", "Ana Silva"}},
       "C=PT, O=Example, givenName=Ana, CN=Ana Silva", "Ana Silva"},
      {{{"CN", "Silva, Ana"}, {"C", "PT"}}, "CN=Silva, Ana, C=PT", "Silva, Ana"},
      {{{"CN", "Ana"}, {"serialNumber", "123", false, true}, {"C", "PT"}},
       "CN=Ana + serialNumber=123, C=PT", "Ana"},
      {{{"C", "PT"}, {"O", "Sem Nome"}}, "C=PT, O=Sem Nome", "CMD"},
      {{{"C", "PT"}, {"CN", ""}}, "C=PT, CN=", ""},
      {{{"1.2.3.4", "x"}, {"CN", "Oid"}}, "1.2.3.4=x, CN=Oid", "Oid"},
      {{{"CN", "João Conceição", true}, {"SN", "Conceição"}, {"emailAddress", "j@x.pt"}},
       "CN=João Conceição, surname=Conceição, Email=j@x.pt", "João Conceição"},
      {{{"DC", "pt"}, {"L", "Lisboa"}, {"ST", "Lisboa"}, {"OU", "Obras"}}, "DC=pt, L=Lisboa, ST=Lisboa, OU=Obras",
       "CMD"},
  };
  for (const Case& c : cases) {
    const CertSummary summary = summary_of(named(c.subject));
    EXPECT_EQ(summary.subject, c.text);
    EXPECT_EQ(summary.issuer, c.text);  // self-signed
    EXPECT_EQ(summary.common_name, c.common_name) << c.text;
  }
}

// The value contains a comma, so splitting the subject's text would yield only "Silva". An OU does
// not stand in for a missing O.
TEST(CertificateSummary, TheSignersOrganizationIsTheSubjectsWholeValue) {
  EXPECT_EQ(summary_of(named({{"C", "PT"}, {"O", "Silva, Lda"}, {"CN", "Ana"}})).organization, "Silva, Lda");
  EXPECT_EQ(summary_of(named({{"C", "PT"}, {"OU", "Obras"}, {"CN", "Ana"}})).organization, std::nullopt);
}

// Serials are read as unsigned numbers of any length: the 00 before FF keeps 255 from being read
// as -1, and the last row, 20 octets long, is 2^159 - 1, far beyond a 64-bit integer.
TEST(CertificateSummary, SerialsInDecimal) {
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {{0xff}, "255"},  // stored as the octets 00 FF
      {{0x00}, "0"},
      {{0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff},
       "730750818665451459101842416358141509827966271487"},
  };
  for (const auto& [serial, decimal] : cases) {
    CertificateProfile profile = named({{"CN", "Serial"}});
    profile.serial = serial;
    EXPECT_EQ(summary_of(profile).serial, decimal);
  }
}

// The flag needs exactly one key usage extension that has the bit. Two of them give false even
// though both have it, because a certificate may not contain the same extension twice.
TEST(CertificateSummary, NonRepudiationOnlyFromOneKeyUsage) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"critical,nonRepudiation"}, true},
      {{"digitalSignature"}, false},
      {{}, false},
      {{"nonRepudiation", "nonRepudiation"}, false},
      {{"digitalSignature,nonRepudiation"}, true},
  };
  for (const auto& [usages, expected] : cases) {
    CertificateProfile profile = named({{"CN", "Uso"}});
    profile.key_usages = usages;
    EXPECT_EQ(summary_of(profile).non_repudiation, expected) << usages.size();
  }
  CertificateProfile qualified = named({{"CN", "Qualificado"}});
  qualified.key_usages = {"critical,nonRepudiation"};
  qualified.qc_statements = true;
  // Adding qc_statements beside the key usage leaves the flag set.
  EXPECT_TRUE(summary_of(qualified).non_repudiation);
}

TEST(CertificateSummary, ValidityAndBase64OfTheWholeInput) {
  CertificateProfile profile = named({{"CN", "Datas"}});
  // This is 09:05:07 on 1 March 2024, so hour, minute, second, day and month all need their
  // leading zero in the text.
  profile.not_before = 1709283907;
  profile.not_after = 4102444800;  // 2100-01-01, a GeneralizedTime
  const auto certificate = fixtures::issue_test_certificate(profile);
  std::vector<std::uint8_t> der = certificate.certificate_der();
  // This octet lies past the end of the certificate. Parsing still succeeds, and the base64 must
  // cover the input as given, the extra octet included.
  der.push_back(0xAB);
  const auto summary = summarize_certificate(der, "Assinatura");
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary->not_before, "2024-03-01T09:05:07Z");
  EXPECT_EQ(summary->not_after, "2100-01-01T00:00:00Z");
  EXPECT_EQ(summary->der_base64, base64_encode(der));
}

TEST(CertificateSummary, EmptyOrTruncatedInputIsAnInvalidCertificate) {
  const auto certificate = fixtures::issue_test_certificate(named({{"CN", "Corte"}}));
  const std::vector<std::uint8_t> truncated(certificate.certificate_der().begin(),
                                            certificate.certificate_der().begin() + 100);
  // Three ways to fail: no bytes at all, a certificate cut off after 100 octets, and three octets
  // that are no certificate.
  for (const auto& bytes : {std::vector<std::uint8_t>{}, truncated, std::vector<std::uint8_t>{0x02, 0x01, 0x00}}) {
    const auto summary = summarize_certificate(bytes, "CMD");
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error().kind(), SignError::Kind::InvalidCertificate);
    EXPECT_TRUE(summary.error().message().starts_with("Certificado inválido: Parsing ")) << summary.error().message();
  }
}

}  // namespace
}  // namespace tavro::sign
