/*
 * Checks the signature XML from the inside out: the Object with its manifest, the SignedInfo that
 * holds the Object's digest, the DigestInfo bytes, and the complete document. The builders write
 * text that is already canonical, so digests can be taken straight from their output. libxml2
 * serves as the independent judge of that. Exact sizes and literal fragments catch a change of
 * even one byte, which would alter the digest.
 */
#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <gtest/gtest.h>

#include "core/support/base64.hpp"
#include "sign/xmldsig/signature_document.hpp"

namespace tavro::sign {
namespace {

constexpr const char* kTime = "2024-01-02T03:04:05Z";

// The first part has a relationship type and so exercises the transforms, while the second has an
// empty list and must get none.
const std::vector<ManifestReference> kParts = {
    {"/_rels/.rels", "application/vnd.openxmlformats-package.relationships+xml",
     "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=", {"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation"}},
    {"/Documents/1/Pages/1.fpage", "application/vnd.ms-package.xps-fixedpage+xml",
     "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=", {}},
};

// The Canonical XML 1.0 form of a standalone text, by libxml2.
std::string canonical_form(const std::string& text) {
  // XML_PARSE_NONET keeps the parser from fetching anything over the network.
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr) << text;
  if (!doc) return {};
  xmlChar* out = nullptr;
  // The null node set selects the whole document, and the 0 leaves comments out.
  const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
  // The buffer belongs to libxml2, so it is copied before xmlFree releases it.
  std::string canonical(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
  xmlFree(out);
  xmlFreeDoc(doc);
  return canonical;
}

// The smallest Object, with neither optional element, is the base size for the reason test below.
// The digest must cover exactly the bytes that build_signature_object returns.
TEST(SignatureObject, SizeAndDigestWithoutManifestOrReason) {
  const std::string object = build_signature_object(kTime, std::nullopt, {});
  EXPECT_EQ(object.size(), 426u);
  EXPECT_EQ(object.find("SignatureReason"), std::string::npos);
  EXPECT_EQ(object.find("Manifest"), std::string::npos);
  const ObjectDigest digest = object_digest(kTime, std::nullopt, {});
  EXPECT_EQ(digest.digest, sha256(object));
  EXPECT_EQ(digest.digest_base64, base64_encode(sha256(object)));
}

// An empty reason still writes its element, unlike an absent one. Text that already looks escaped
// is escaped again, so &amp; becomes &amp;amp;, while quotes stay as they are in element text.
TEST(SignatureObject, ReasonIsEscapedAsCanonicalXmlEscapesText) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"", "<mdssi:SignatureReason xmlns:mdssi=\"http://schemas.openxmlformats.org/package/2006/digital-signature\">"
           "</mdssi:SignatureReason>"},
      {"a & b < c > d \" e ' f &amp;", ">a &amp; b &lt; c &gt; d \" e ' f &amp;amp;</mdssi:SignatureReason>"},
      {"Aprovação técnica", ">Aprovação técnica</mdssi:SignatureReason>"},
  };
  for (const auto& [reason, expected] : cases) {
    const std::string object = build_signature_object(kTime, reason, {});
    EXPECT_NE(object.find(expected), std::string::npos) << object;
  }
  // The reason's start tag takes 102 bytes and its end tag 24, together 126. The text a&b adds 7
  // more, because it is written as a&amp;b.
  EXPECT_EQ(build_signature_object(kTime, "", {}).size(), 426u + 126u);
  EXPECT_EQ(build_signature_object(kTime, "a&b", {}).size(), 426u + 126u + 7u);
}

// A verifier canonicalises before it digests, so a builder whose output changed under
// canonicalisation would produce digests that do not match. The ampersand, the accented letters
// and both kinds of part are there to provoke such a change.
TEST(SignatureObject, EveryTextIsAlreadyInCanonicalForm) {
  const std::string object = build_signature_object(kTime, "Revisão & aprovação", kParts);
  EXPECT_EQ(canonical_form(object), object);
  const std::string signed_info = build_signed_info(object_digest(kTime, "x", kParts).digest_base64);
  EXPECT_EQ(canonical_form(signed_info), signed_info);
}

// The relationship transform comes before canonicalisation, since its XML result still has to be
// turned into bytes for the digest. The fragment ends with the second reference going straight to
// DigestMethod, which proves that a part without relationship types gets no Transforms.
TEST(SignatureObject, ManifestReferencesCarryContentTypeAndRelationshipTransforms) {
  const std::string object = build_signature_object(kTime, std::nullopt, kParts);
  EXPECT_NE(object.find("<Manifest><Reference URI=\"/_rels/.rels?ContentType=application/"
                        "vnd.openxmlformats-package.relationships+xml\"><Transforms><Transform Algorithm=\""
                        "http://schemas.openxmlformats.org/package/2006/RelationshipTransform\">"
                        "<mdssi:RelationshipsGroupReference xmlns:mdssi=\"http://schemas.openxmlformats.org/package/"
                        "2006/digital-signature\" SourceType=\"http://schemas.microsoft.com/xps/2005/06/"
                        "fixedrepresentation\"></mdssi:RelationshipsGroupReference></Transform><Transform "
                        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></Transforms>"
                        "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"></DigestMethod>"
                        "<DigestValue>47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=</DigestValue></Reference>"
                        "<Reference URI=\"/Documents/1/Pages/1.fpage?ContentType=application/"
                        "vnd.ms-package.xps-fixedpage+xml\"><DigestMethod"),
            std::string::npos)
      << object;
}

TEST(SignedInfo, SizeStartAndDigest) {
  // A 32-byte digest takes 44 base64 characters, so this filler has the real length and the size
  // check below holds for any SHA-256 digest.
  const std::string digest(44, 'A');
  const std::string signed_info = build_signed_info(digest);
  // 465 bytes with the three empty elements written as start and end tags (55 bytes more).
  EXPECT_EQ(signed_info.size(), 520u);
  EXPECT_TRUE(signed_info.starts_with("<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
  EXPECT_EQ(signed_info_digest(digest), sha256(signed_info));
}

// The 19 fixed bytes and the 32 digest bytes make 51. An all-zero digest makes the boundary
// between them easy to check.
TEST(DigestInfo, PrefixThenDigest) {
  const Sha256Digest zeros{};
  const auto info = digest_info_sha256(zeros);
  ASSERT_EQ(info.size(), 51u);
  const std::vector<std::uint8_t> prefix = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                            0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
  EXPECT_EQ(std::vector<std::uint8_t>(info.begin(), info.begin() + 19), prefix);
  EXPECT_EQ(std::vector<std::uint8_t>(info.begin() + 19, info.end()), std::vector<std::uint8_t>(32, 0));
}

// Time, certificate and signature value are all passed in, so equal inputs must give equal bytes.
// The builder does not check the signature value, which is why three arbitrary bytes will do.
TEST(SignatureDocument, OneDeterministicLineAroundTheSignedTexts) {
  const std::vector<std::uint8_t> certificate = {1, 2, 3}, signature = {4, 5, 6};
  const std::string document = build_signature_xml(certificate, signature, kTime, "ok", kParts);
  EXPECT_EQ(document, build_signature_xml(certificate, signature, kTime, "ok", kParts));
  EXPECT_TRUE(document.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><Signature "
                                   "Id=\"idSignature\" xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo"));
  EXPECT_EQ(document.find('\n'), std::string::npos);
  const std::string object = build_signature_object(kTime, "ok", kParts);
  const std::string signed_info = build_signed_info(base64_encode(sha256(object)));
  // SignedInfo and Object must appear byte for byte as they were digested, including their own
  // xmlns. Three bytes encode to four characters without padding: 4, 5, 6 give BAUG and 1, 2, 3
  // give AQID.
  EXPECT_EQ(document, std::string("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><Signature "
                                  "Id=\"idSignature\" xmlns=\"http://www.w3.org/2000/09/xmldsig#\">") +
                          signed_info + "<SignatureValue>BAUG</SignatureValue><KeyInfo><X509Data><X509Certificate>"
                          "AQID</X509Certificate></X509Data></KeyInfo>" + object + "</Signature>");
}

}  // namespace
}  // namespace tavro::sign
