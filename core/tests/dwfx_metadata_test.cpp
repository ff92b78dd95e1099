/*
 * Packages are built in memory, opened as PackageParts by parts_of, and handed to the readers of
 * properties, signatures and annotations, whose results are compared with exact values.
 * Certificates are generated with chosen names and validity seconds, so the expected dates can be
 * worked out by hand. The signer lookup is also tested on bare signature text through
 * read_signature_part, without a package around it. Damaged input mostly shows up as empty or
 * missing values here, not as errors.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/dwfx/package_certificate.hpp"
#include "core/dwfx/package_metadata.hpp"
#include "tools/fixtures/dwfx_builder.hpp"
#include "tools/fixtures/test_certificate.hpp"

namespace tavro::dwfx {
namespace {

using fixtures::DwfxBuilder;
using fixtures::SignatureSpec;

// Stored without a leading slash, while the part names expected below have one; the trailing slash
// lets a file name be appended directly.
constexpr const char* kSignatureFolder = "package/services/digital-signature/xml-signature/";
// A single JSON object, not a list: the tests put brackets around it for a valid list and use it
// bare to show that an object alone is refused.
constexpr const char* kAnnotation =
    R"({"id":"a1","mode":"line","pageIndex":0,"points":[[1,2]],"measurement":3,"label":"L"})";

// Moves the archive into the parts, so the result does not depend on the builder or its bytes.
// EXPECT is used because ASSERT returns void and cannot appear in a function with a result.
PackageParts parts_of(const DwfxBuilder& builder) {
  auto archive = ZipArchive::open_bytes(builder.build());
  EXPECT_TRUE(archive);
  return PackageParts(std::move(archive).value());
}

// A property's value is its element text, kept with its spaces. A repeated name keeps the last
// value, so " Ana " gives way to " Rui "; a property with only a value attribute, or without a
// name, is dropped.
TEST(DwfxProperties, TakeTextPropertiesAndTheVendor) {
  auto parts = parts_of(DwfxBuilder().part(
      "dwf/documents/x/DWFProperties.xml",
      "<Properties><Property name=\"SourceProductName\">AutoCAD 2024</Property>"
      "<Property name=\"Author\"> Ana </Property><Property name=\"Title\" value=\"in attribute\"/>"
      "<Property name=\"Author\"> Rui </Property><Property>nameless</Property></Properties>"));
  const DocumentMetadata metadata = read_package_properties(parts);
  EXPECT_EQ(metadata.source_product_vendor, "AutoCAD 2024");
  auto properties = metadata.properties;
  // Sorted on a copy so that the check does not depend on the order in which the reader lists the
  // properties.
  std::sort(properties.begin(), properties.end());
  EXPECT_EQ(properties, (std::vector<std::pair<std::string, std::string>>{{"Author", " Rui "},
                                                                          {"SourceProductName", "AutoCAD 2024"}}));
  // The Author property read above stays in the list and does not fill the author field.
  EXPECT_FALSE(metadata.author);
  EXPECT_FALSE(metadata.title);

  // XML that ends before its elements are closed gives default metadata, not the part read so far.
  auto broken = parts_of(DwfxBuilder().part("DWFProperties.xml", "<Properties><Property name=\"a\">x"));
  EXPECT_EQ(read_package_properties(broken), DocumentMetadata{});
}

TEST(DwfxSignatures, ListSignerTimesAndAlgorithm) {
  const std::string certificate = fixtures::make_test_certificate_base64(
      {"Maria Silva", "Câmara Municipal", 1700000000 /* 2023-11-14T22:13:20Z */, 1950000000, false});
  const std::string bmp_certificate =
      fixtures::make_test_certificate_base64({"José Ñ", "", 1700000000, 1950000000, true});
  // Validity from second 0 checks that the epoch counts as a real date, expected below as
  // 1970-01-01T00:00:00Z, and not as a missing one.
  const std::string no_cn_certificate = fixtures::make_test_certificate_base64({"", "Org", 0, 1, false});
  const std::string folder = kSignatureFolder;
  // Eight parts go in and five come out. The sixth is not well-formed, the seventh lies in another
  // folder and the eighth has another extension; the fourth stays although its certificate cannot
  // be decoded.
  auto parts = parts_of(
      DwfxBuilder()
          .signature(folder + "1.psdsxs", {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
                                          " 2024-05-06T07:08:09Z\n", std::nullopt, certificate})
          .signature(folder + "2.psdsxs", {})
          .signature(folder + "3.psdsxs", {"rsa-sha1", std::nullopt, " 2024-01-02T03:04:05Z ", bmp_certificate})
          .signature(folder + "4.psdsxs", {std::nullopt, std::nullopt, std::nullopt, "not base64!"})
          .signature(folder + "5.psdsxs", {std::nullopt, std::nullopt, std::nullopt, no_cn_certificate})
          .part(folder + "6.psdsxs", "<Signature>")
          .signature("package/services/digital-signature/other/7.psdsxs", {"#x", "t", std::nullopt, std::nullopt})
          .signature(folder + "8.xml", {"#x", "t", std::nullopt, std::nullopt}));
  const auto signatures = read_package_signatures(parts);
  ASSERT_EQ(signatures.size(), 5u);

  // The algorithm is what follows the '#' of its URI, and the signing time loses the space and
  // line break around it. 1950000000 seconds is 22569 days and 38400 seconds, hence 10:40:00 on
  // 2031-10-17.
  PackageSignature full;
  full.part_name = "/" + folder + "1.psdsxs";
  full.algorithm = "rsa-sha256";
  full.signer_name = "Maria Silva";
  full.organization = "Câmara Municipal";
  full.signing_time = "2024-05-06T07:08:09Z";
  full.cert_valid_from = "2023-11-14T22:13:20Z";
  full.cert_valid_until = "2031-10-17T10:40:00Z";
  EXPECT_EQ(signatures[0], full);

  PackageSignature bare;  // "Unknown", everything else absent
  bare.part_name = "/" + folder + "2.psdsxs";
  EXPECT_EQ(signatures[1], bare);

  // Without a '#' the algorithm text stands as it is. This part gives its time in the other of the
  // two places, and it is trimmed in the same way.
  EXPECT_EQ(signatures[2].algorithm, "rsa-sha1");
  EXPECT_EQ(signatures[2].signing_time, "2024-01-02T03:04:05Z");
  EXPECT_EQ(signatures[2].signer_name, "José Ñ");  // BMPString, read through the subject text
  // An empty organization counts as absent, not as an empty string.
  EXPECT_FALSE(signatures[2].organization);

  // Losing the certificate takes away the name and the dates, but the signature keeps its place in
  // the list.
  EXPECT_FALSE(signatures[3].signer_name);
  EXPECT_FALSE(signatures[3].cert_valid_from);

  // A subject without a common name leaves the signer absent; the organization does not stand in
  // for it.
  EXPECT_FALSE(signatures[4].signer_name);
  EXPECT_EQ(signatures[4].organization, "Org");
  EXPECT_EQ(signatures[4].cert_valid_from, "1970-01-01T00:00:00Z");
  // Reading a certificate's details does not mark the signature as verified.
  EXPECT_FALSE(signatures[4].verified);
}

TEST(DwfxSignatures, TheSignerIsTheFirstCertificateOfTheSignaturesKeyInfo) {
  const std::string signer = fixtures::make_test_certificate_base64({"Maria Silva", "Câmara", 1700000000, 1950000000, false});
  const std::string issuer = fixtures::make_test_certificate_base64({"Test CA", "CA Org", 1700000000, 1950000000, false});
  const std::string appended = fixtures::make_test_certificate_base64({"Mallory", "", 1700000000, 1950000000, false});
  const auto certificate = [](const std::string& base64) { return "<X509Certificate>" + base64 + "</X509Certificate>"; };
  // The blank certificate is passed over, so the first one with content names the signer. The
  // others follow in the same X509Data, in a second one, inside an Object and in a second KeyInfo;
  // a search that took the last match or collected certificates from anywhere would give another
  // name.
  const std::string part =
      "<Signature xmlns='http://www.w3.org/2000/09/xmldsig#'><SignedInfo/><SignatureValue>AAAA</SignatureValue>"
      "<KeyInfo><KeyName>k</KeyName><X509Data><X509Certificate> </X509Certificate>" + certificate(signer) +
      certificate(issuer) + certificate(appended) + "</X509Data><X509Data>" + certificate(appended) +
      "</X509Data></KeyInfo><Object><X509Data>" + certificate(appended) + "</X509Data></Object>"
      "<KeyInfo><X509Data>" + certificate(appended) + "</X509Data></KeyInfo></Signature>";
  const auto signature = read_signature_part(part);
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->signer_name, "Maria Silva");
  EXPECT_EQ(signature->organization, "Câmara");

  // A certificate outside the Signature's own KeyInfo names no signer.
  const auto elsewhere = read_signature_part(
      "<Signature><Object><KeyInfo><X509Data>" + certificate(appended) + "</X509Data></KeyInfo></Object></Signature>");
  // The certificate's position only costs the signer's name: the part still reads as a signature.
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(elsewhere->signer_name);
  // The Signature is no longer the root element here, so its KeyInfo is not consulted although it
  // is the Signature's own child.
  const auto wrapped = read_signature_part(
      "<Wrapper><Signature><KeyInfo><X509Data>" + certificate(appended) + "</X509Data></KeyInfo></Signature></Wrapper>");
  ASSERT_TRUE(wrapped);
  EXPECT_FALSE(wrapped->signer_name);
}

// The key is matched ignoring case and the value runs to the next comma, then is trimmed: "cn=Ana
// Lopes , O=X" gives "Ana Lopes". An empty value is reported like a missing key.
TEST(DwfxSignatures, SubjectTextLookup) {
  EXPECT_EQ(dn_value_after("cn=Ana Lopes , O=X", "CN="), "Ana Lopes");
  EXPECT_EQ(dn_value_after("O=Org", "O="), "Org");
  EXPECT_EQ(dn_value_after("CN=,O=Org", "CN="), std::nullopt);
  EXPECT_EQ(dn_value_after("O=Org", "CN="), std::nullopt);
}

TEST(DwfxSignatures, TimesBefore1970KeepOpenSslText) {
  // Given null, OpenSSL allocates the time, so the test must free it. The value is one day before
  // the epoch, where the ISO form seen in the signature dates gives way to OpenSSL's own text.
  ASN1_TIME* time = ASN1_TIME_set(nullptr, -86400);
  EXPECT_EQ(format_cert_time(time), "Dec 31 00:00:00 1969 GMT");
  ASN1_TIME_free(time);
}

// Documents/1/annotations.json decides as soon as it holds more than white space, even when its
// list is bad. If it is blank or missing, the first other annotations.json is tried, and no
// further one after it.
TEST(DwfxAnnotations, ExactPartFirstThenTheFirstFallback) {
  const std::string list = std::string("[") + kAnnotation + "]";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
    std::size_t expected;
  };
  // The parts are stored in the order listed. Several cases put the fallback before the exact
  // part, so taking the first match in the archive would give a wrong count.
  const Case cases[] = {
      {"exact", {{"x/annotations.json", "[]"}, {"Documents/1/annotations.json", list}}, 1},
      {"exact holds a bad list", {{"x/annotations.json", list}, {"Documents/1/annotations.json", "[1]"}}, 0},
      {"exact is blank", {{"a/annotations.json", list}, {"Documents/1/annotations.json", " \n"}}, 1},
      {"fallback", {{"Documents/2/annotations.json", list}}, 1},
      {"only the first fallback", {{"a/annotations.json", "  "}, {"b/annotations.json", list}}, 0},
      {"empty array", {{"Documents/1/annotations.json", "[]"}}, 0},
      {"object instead of list", {{"Documents/1/annotations.json", kAnnotation}}, 0},
      {"not json", {{"Documents/1/annotations.json", "[{"}}, 0},
      {"none", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DwfxBuilder builder;
    for (const auto& [name, text] : c.parts) builder.part(name, text);
    auto parts = parts_of(builder);
    const auto annotations = read_package_annotations(parts);
    // Stops the test before the index below can reach into an empty list.
    ASSERT_EQ(annotations.size(), c.expected);
    if (c.expected) {
      EXPECT_EQ(annotations[0].id, "a1");
    }
  }
}

}  // namespace
}  // namespace tavro::dwfx
