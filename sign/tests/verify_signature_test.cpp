/*
 * Checks package signature verification end to end. The tests build packages in a scratch
 * directory, sign them or embed a hand-written signature document, in some cases alter the stored
 * bytes, and then compare the status and its Portuguese reason text. The VerifySignature tests go
 * through only_result, which expects exactly one result, while the VerifyPackage tests call
 * verify_package_signatures directly to look at several results, none, or an error. Hand-made
 * documents depend on order: the Object text must be final before its digest enters SignedInfo,
 * and SignedInfo must be final before it is signed. Trust in the test CA comes from the anchors
 * folder written into the scratch directory, so it has to exist before the anchors are loaded.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include "core/support/base64.hpp"
#include "core/support/byte_view.hpp"
#include "core/zip/zip_archive.hpp"
#include "core/zip/zip_writer.hpp"
#include "sign/digest.hpp"
#include "sign/opc/embed_signature.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/tests/signing_fixture.hpp"
#include "sign/verify/verify_package.hpp"
#include "sign/xmldsig/signature_document.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"

namespace tavro::sign {
namespace {

using fixtures::ScratchDir;
using Kind = VerificationStatus::Kind;
using testing::make_signed_fixture;
using testing::test_pki;

// Trust in the test CA besides the system's roots.
TrustAnchors test_trust(const ScratchDir& dir) {
  // The same folder is named twice, here as a path and below relative to the scratch directory;
  // both must stay in step or load would look where no certificate was written.
  const auto folder = dir.path() / "anchors";
  std::filesystem::create_directories(folder);
  dir.write("anchors/test-ca.pem", test_pki().ca.certificate_pem());
  return TrustAnchors::load(folder);
}

// Uses EXPECT rather than ASSERT because the ASSERT macros of GoogleTest only compile in functions
// returning void. An empty list yields a default result, so the caller's own expectations run
// against that instead of reading the front of an empty vector.
SignatureVerification only_result(const std::filesystem::path& package, const TrustAnchors& trust) {
  auto results = verify_package_signatures(package, trust);
  EXPECT_TRUE(results.ok()) << results.error().message();
  EXPECT_EQ(results->size(), 1u);
  return results->empty() ? SignatureVerification{} : results->front();
}

// The package with the named entries' contents replaced.
void replace_entries(const std::filesystem::path& package, const std::map<std::string, std::string>& replacements) {
  // Rebuilds the whole archive under the same path, keeping entry names and their order. A
  // replacement whose name matches no entry is ignored, so this helper can change parts but cannot
  // add one.
  auto archive = ZipArchive::open_file(package);
  ASSERT_TRUE(archive.ok());
  ZipWriter writer;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    auto bytes = archive->read(i);
    // A failed ASSERT in this helper leaves only the helper; the calling test records the failure
    // and goes on.
    ASSERT_TRUE(bytes.ok());
    const auto replaced = replacements.find(archive->name(i));
    const std::string data = replaced != replacements.end() ? replaced->second : text_of(*bytes);
    ASSERT_TRUE(writer.add_deflated(archive->name(i), bytes_of(data), 6).ok());
  }
  ASSERT_TRUE(writer.finish_to_file(package).ok());
}

// Goes by the extension alone and takes the first match in archive order. The comparison is
// case-sensitive, and a package without such a part gives an empty name.
std::string signature_part_name(const std::filesystem::path& package) {
  auto archive = ZipArchive::open_file(package);
  for (const std::string& name : archive->names())
    if (name.ends_with(".psdsxs")) return name;
  return {};
}

// Changes the first occurrence only. A missing search text fails the test, because the case would
// otherwise go on with an unchanged document and prove nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Verifies one signed package under two sets of anchors, to show that trust decides only the final
// status while the cryptographic checks come out the same.
TEST(VerifySignature, OwnSignatureIsValidWithTheTestCaAndIndeterminateWithoutIt) {
  ScratchDir dir;
  const auto fixture = make_signed_fixture(dir);
  const SignatureVerification trusted = only_result(fixture.signed_package, test_trust(dir));
  EXPECT_EQ(trusted.status, VerificationStatus::valid()) << trusted.status.reason;
  EXPECT_EQ(trusted.signature_id, "idSignature");
  EXPECT_EQ(trusted.signed_info_ok, true);
  EXPECT_EQ(trusted.object_digest_ok, true);
  EXPECT_EQ(trusted.cert_valid_at_signing, true);
  EXPECT_EQ(trusted.signing_time, testing::kFixtureSigningTime);
  EXPECT_EQ(trusted.algorithm, "RSA-SHA256");
  EXPECT_FALSE(trusted.legacy_algorithm);
  EXPECT_EQ(trusted.signer_name, "Ana Silva");
  EXPECT_EQ(trusted.signer_organization, "Gabinete de Projeto");
  EXPECT_EQ(trusted.issuer_common_name, "Tavro Test Root");
  // The serial is compared as hex digits without leading zero octets, the form certificate_details
  // produces.
  EXPECT_EQ(trusted.cert_serial_hex, "1001");
  EXPECT_EQ(trusted.cert_version, 3);
  EXPECT_EQ(trusted.cert_signature_algorithm, "sha256RSA");
  EXPECT_EQ(trusted.public_key_algorithm, "RSA");
  EXPECT_EQ(trusted.public_key_bits, 2048u);

  // With no extra folder the test CA is unknown, so the chain cannot end in a trusted root.
  const SignatureVerification system_only = only_result(fixture.signed_package, TrustAnchors::load(std::nullopt));
  // A chain that cannot be trusted is Indeterminate, not Invalid, since nothing shows that the
  // content was altered.
  EXPECT_EQ(system_only.status.kind, Kind::Indeterminate);
  // Only the start of the reason is fixed here; further detail may follow it.
  EXPECT_TRUE(system_only.status.reason.starts_with("O certificado não foi emitido por uma autoridade de confiança"))
      << system_only.status.reason;
  EXPECT_EQ(system_only.signed_info_ok, true);
  EXPECT_EQ(system_only.object_digest_ok, true);
}

// Each case breaks a different link: the Object against its digest in SignedInfo, a package part
// against the manifest, and SignedInfo against the RSA signature. The reason text proves which
// check caught the change.
TEST(VerifySignature, ChangesAfterSigningAreCaught) {
  ScratchDir dir;
  const TrustAnchors trust = test_trust(dir);
  struct Case {
    const char* what;
    // Maps entry names to new contents. The signature part is entered under a marker key, because
    // its real name is read only after signing; the loop below moves that entry to the real name.
    std::function<std::map<std::string, std::string>(const std::string& signature)> change;
    Kind kind;
    std::string reason;
  };
  const Case cases[] = {
      {"reason",
       [](const std::string& signature) {
         // Adding one letter to the signing reason alters the Object but leaves SignedInfo and its
         // RSA signature intact, so the digest comparison has to find it.
         return std::map<std::string, std::string>{{"", replaced(signature, "Aprovado para obra", "Aprovado para obras")}};
       },
       Kind::Invalid, "Digest do <Object> não corresponde ao <DigestValue>: o conteúdo assinado foi alterado"},
      {"page",
       [](const std::string&) {
         // The signature document stays untouched here; only the digest recorded for this page can
         // reveal the change.
         return std::map<std::string, std::string>{{"Documents/1/Pages/2.fpage", "<FixedPage/>"}};
       },
       Kind::Invalid, "A parte do pacote /Documents/1/Pages/2.fpage foi alterada ou não existe"},
      {"signature value",
       [](const std::string& signature) {
         // The opening tag is 16 characters long, so an offset of 20 lands on the fifth Base64
         // character of the value.
         const std::size_t at = signature.find("<SignatureValue>") + 20;
         std::string changed = signature;
         // Swapping one Base64 letter for another keeps the value decodable and always changes it:
         // A becomes B, and anything else becomes A. The failure is then a signature that does not
         // verify, not a decoding error.
         changed[at] = changed[at] == 'A' ? 'B' : 'A';
         return std::map<std::string, std::string>{{"", changed}};
       },
       Kind::Invalid, "Assinatura RSA do <SignedInfo> não verifica contra a chave pública do certificado"},
  };
  for (const Case& c : cases) {
    // Signed anew for each case, since replace_entries overwrites the package and changes would
    // otherwise pile up.
    const auto fixture = make_signed_fixture(dir);
    const std::string part = signature_part_name(fixture.signed_package);
    std::map<std::string, std::string> changes = c.change(testing::signature_document_of(fixture.signed_package));
    if (changes.contains("")) {
      // Inserting into a std::map leaves references to its other entries valid, so the order in
      // which the two operands are evaluated does not matter.
      changes[part] = changes[""];
      changes.erase("");
    }
    replace_entries(fixture.signed_package, changes);
    const SignatureVerification result = only_result(fixture.signed_package, trust);
    EXPECT_EQ(result.status.kind, c.kind) << c.what;
    EXPECT_EQ(result.status.reason, c.reason) << c.what;
  }
}

// Signs with the same certificate at different claimed times. The end of the validity counts as
// inside: 2051222400 passes and one second later fails. The last case shows that a time text in
// another format is not held against the signature.
TEST(VerifySignature, SigningTimeMustLieWithinTheCertificateValidity) {
  ScratchDir dir;
  const auto package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
  // The test signer's certificate runs from 1704067200 to 2051222400 (2035-01-01T00:00:00Z).
  const std::pair<std::string, Kind> cases[] = {{"2035-01-01T00:00:00Z", Kind::Valid},
                                                {"2030-01-01T00:00:00Z", Kind::Valid},
                                                {"2035-01-01T00:00:01Z", Kind::Invalid},
                                                {"01/03/2024", Kind::Valid}};
  // The unsigned package is the input of each round and only the output is overwritten, so no
  // round sees the signature of an earlier one.
  for (const auto& [time, kind] : cases) {
    const auto output = dir.path() / "timed.dwfx";
    ASSERT_TRUE(sign_package({package, output, time, std::nullopt, test_pki().signer.certificate_der()},
                             testing::key_signer(test_pki().signer))
                    .ok());
    const SignatureVerification result = only_result(output, test_trust(dir));
    // Valid in the table means no more than "not Invalid" here, which also lets an Indeterminate
    // chain result pass.
    if (kind == Kind::Valid) {
      // At the very last second the path validation of the chain may already count it expired.
      EXPECT_NE(result.status.kind, Kind::Invalid) << time << ": " << result.status.reason;
      // Compared against false instead of true, so that only a definite "outside the validity"
      // fails the round.
      EXPECT_NE(result.cert_valid_at_signing, false);
    } else {
      EXPECT_EQ(result.status.reason,
                "Data de assinatura (2035-01-01T00:00:01Z) fora da validade do certificado (1704067200..2051222400)");
      EXPECT_EQ(result.cert_valid_at_signing, false);
    }
  }
}

// Moves an intact signature document into a package built with three pages, whose parts its
// manifest does not describe.
TEST(VerifySignature, ASignatureCopiedIntoAnotherPackageDoesNotVerify) {
  ScratchDir dir;
  const auto fixture = make_signed_fixture(dir);
  const auto other = dir.write("other.dwfx", fixtures::signable_dwfx_package({.pages = 3}));
  ASSERT_TRUE(embed_opc_signature(other, testing::signature_document_of(fixture.signed_package),
                                  test_pki().signer.certificate_der())
                  .ok());
  const SignatureVerification result = only_result(other, test_trust(dir));
  EXPECT_EQ(result.status.kind, Kind::Invalid);
  // The Object text itself was not altered, so this flag also has to reflect the digests of the
  // package parts that the Object lists.
  EXPECT_EQ(result.object_digest_ok, false);
}

// A signature document around texts written and signed in the given forms.
struct HandMadeSignature {
  // The cases fill this struct by position, so reordering the fields would silently change what
  // they mean. The object text goes into the document exactly as given.
  std::string object;
  // The text placed in the document, as opposed to the next field, whose bytes are hashed and
  // signed. Letting the two differ tests whether the verifier finds the form that was really
  // signed.
  std::string signed_info_written;
  std::string signed_info_signed;
  // Selects the digest and the signing call only; the SignatureMethod inside the SignedInfo texts
  // must be chosen to match by the caller.
  bool sha1 = false;
  // When false, the document has no KeyInfo and the certificate must come from the one embedded in
  // the package.
  bool embed_certificate = true;
  // Not owned; the identity must outlive the call to assemble.
  const fixtures::TestIdentity* signer = &test_pki().signer;
};

// Hashes and signs signed_info_signed but writes signed_info_written. No consistency is checked,
// which is what lets the cases build documents that must not verify.
std::string assemble(const HandMadeSignature& spec) {
  const auto digest = digest_of(spec.sha1 ? DigestAlgorithm::Sha1 : DigestAlgorithm::Sha256, bytes_of(spec.signed_info_signed));
  const auto signature = spec.sha1 ? spec.signer->sign_sha1_digest(digest) : spec.signer->sign_sha256_digest(digest);
  std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Signature Id=\"sig-1\" "
                         "xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" +
                         spec.signed_info_written + "<SignatureValue>" + base64_encode(signature) + "</SignatureValue>";
  if (spec.embed_certificate)
    document += "<KeyInfo><X509Data><X509Certificate>" + base64_encode(spec.signer->certificate_der()) +
                "</X509Certificate></X509Data></KeyInfo>";
  // The Object comes last, after KeyInfo, the child order that XML Signature prescribes.
  return document + spec.object + "</Signature>";
}

// The Object as the older writers wrote it: Id before the namespace, empty elements with "/>".
std::string legacy_object(const std::vector<ManifestReference>& parts) {
  // Starts from the current writer's output and rewrites its text, so that the manifest content
  // stays the same and only the spelling differs.
  std::string object = build_signature_object(testing::kFixtureSigningTime, "Legado", parts);
  // Canonical XML puts namespace declarations before attributes, so this order makes the stored
  // bytes differ from the canonical ones.
  object = replaced(object, "<Object xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"idPackageObject\">",
                    "<Object Id=\"idPackageObject\" xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
  // Each search text starts with the closing quote of an attribute, so only elements without
  // content match: Algorithm="x"></Transform> becomes Algorithm="x"/>. The replacement never
  // contains the search text, so the inner loop ends.
  for (const std::string end : {"\"></DigestMethod>", "\"></Transform>", "\"></mdssi:RelationshipsGroupReference>"})
    for (std::size_t at; (at = object.find(end)) != std::string::npos;) object.replace(at, end.size(), "\"/>");
  return object;
}

// Builds the same SignedInfo in several spellings. The flags change its bytes but not its meaning
// as XML, except sha1, which names another signature method.
std::string legacy_signed_info(const std::string& object, bool sha1, bool with_namespace, bool self_closing) {
  // Covers the Object text byte for byte as passed in, so that text must not change afterwards.
  // SHA-256 is used here even when the signature itself is SHA-1.
  const auto digest = base64_encode(digest_of(DigestAlgorithm::Sha256, bytes_of(object)));
  const std::string close = self_closing ? "/>" : ">";
  // Both spellings of an empty element are the same XML but give different digests; the expanded
  // one with a separate end tag is the canonical form.
  const auto empty = [&](const std::string& name, const std::string& algorithm) {
    return "<" + name + " Algorithm=\"" + algorithm + "\"" + (self_closing ? "/>" : "></" + name + ">");
  };
  // Without its own declaration SignedInfo inherits the namespace from the surrounding Signature.
  // Canonicalizing the element on its own writes the declaration out, which is why the signed form
  // may carry it while the written one does not.
  return std::string("<SignedInfo") + (with_namespace ? " xmlns=\"http://www.w3.org/2000/09/xmldsig#\"" : "") + ">" +
         empty("CanonicalizationMethod", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315") +
         empty("SignatureMethod", sha1 ? "http://www.w3.org/2000/09/xmldsig#rsa-sha1"
                                       : "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256") +
         "<Reference URI=\"#idPackageObject\" Type=\"http://www.w3.org/2000/09/xmldsig#Object\">" +
         empty("DigestMethod", "http://www.w3.org/2001/04/xmlenc#sha256") + "<DigestValue>" + digest +
         "</DigestValue></Reference></SignedInfo>";
}

// Documents whose written and signed SignedInfo differ only in spelling must verify, as must
// RSA-SHA1 ones.
TEST(VerifySignature, LegacyFormsVerify) {
  ScratchDir dir;
  const TrustAnchors trust = test_trust(dir);
  const auto unsigned_package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
  const auto parts = package_manifest(unsigned_package);
  ASSERT_TRUE(parts.ok());
  const std::string object = legacy_object(*parts);
  // Written as one piece with its own namespace and self-closing elements, the spelling that the
  // first two cases store.
  const std::string raw = legacy_signed_info(object, false, true, true);
  struct Case {
    const char* what;
    HandMadeSignature spec;
    Kind kind;
    std::string reason;
  };
  // The two failing cases both sign the unrelated text "other" and differ only in
  // embed_certificate. Without a certificate of its own the document gets the milder Indeterminate
  // result; with one, the mismatch counts as Invalid.
  const Case cases[] = {
      {"as written", {object, raw, raw}, Kind::Valid, ""},
      {"signed expanded", {object, raw, legacy_signed_info(object, false, true, false)}, Kind::Valid, ""},
      {"signed with namespace",
       {object, legacy_signed_info(object, false, false, false), legacy_signed_info(object, false, true, false)},
       Kind::Valid, ""},
      {"rsa-sha1", {object, legacy_signed_info(object, true, true, true), legacy_signed_info(object, true, true, true), true},
       Kind::Valid, ""},
      {"rsa-sha1 not verifying, package certificate",
       {object, legacy_signed_info(object, true, true, true), "other", true, false}, Kind::Indeterminate,
       "Assinatura RSA-SHA1 OPC/XPS legacy não foi possível verificar criptograficamente (canonicalização C14N "
       "exigida não é totalmente suportada). O digest do <Object> e os dados do signatário foram, no entanto, "
       "validados."},
      {"rsa-sha1 not verifying, own certificate",
       {object, legacy_signed_info(object, true, true, true), "other", true, true}, Kind::Invalid,
       "Assinatura RSA do <SignedInfo> não verifica contra a chave pública do certificado"},
  };
  for (const Case& c : cases) {
    const auto package = dir.path() / "legacy.dwfx";
    // Starts again from the unsigned package, because embedding adds to the file and a second
    // signature would break the single result that only_result expects.
    std::filesystem::copy_file(unsigned_package, package, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(embed_opc_signature(package, assemble(c.spec), test_pki().signer.certificate_der()).ok());
    const SignatureVerification result = only_result(package, trust);
    EXPECT_EQ(result.status.kind, c.kind) << c.what << ": " << result.status.reason;
    EXPECT_EQ(result.status.reason, c.reason) << c.what;
    EXPECT_EQ(result.signature_id, "sig-1");
    // The flag follows the signature algorithm, not the old spelling of the Object: the SHA-256
    // cases expect it to be false.
    EXPECT_EQ(result.legacy_algorithm, c.spec.sha1);
    if (c.kind == Kind::Valid) {
      EXPECT_EQ(result.signer_name, "Ana Silva");
    }
  }
}

// Documents that cannot be judged, through their structure, key type or algorithm, must be
// Indeterminate with a reason that names the obstacle.
TEST(VerifySignature, StructureProblemsAreIndeterminate) {
  ScratchDir dir;
  const TrustAnchors trust = test_trust(dir);
  const auto unsigned_package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
  const auto parts = package_manifest(unsigned_package);
  ASSERT_TRUE(parts.ok());
  const std::string with_manifest = build_signature_object(testing::kFixtureSigningTime, std::nullopt, *parts);
  // An empty part list gives an Object that can be signed correctly yet vouches for nothing in the
  // package.
  const std::string without_manifest = build_signature_object(testing::kFixtureSigningTime, std::nullopt, {});
  const auto signed_info_of = [](const std::string& object) { return build_signed_info(base64_encode(sha256(object))); };
  fixtures::CertificateProfile ec_profile;
  ec_profile.subject = {{"CN", "Chave EC"}};
  ec_profile.key = fixtures::KeyKind::EcP256;
  // Issued by the same CA as the usual signer, so the key type is what sets this case apart.
  const auto ec = fixtures::issue_test_certificate(ec_profile, &test_pki().ca);
  // Nested entities that grow eightfold per level: 10 characters in a, 80 in b, 640 in c and 5120
  // in d. The expected reason shows that the document type declaration itself is refused.
  const std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE Signature [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]><Signature><SignedInfo>&d;"
      "</SignedInfo><Object/></Signature>";
  struct Case {
    const char* what;
    std::string document;
    std::string reason;
  };
  // The unresolved reference is renamed before signing, so its signature still fits. The sha384
  // name is swapped in afterwards, which breaks the RSA signature too, so the expected reason
  // shows that the unknown digest is what gets reported. That swap hits SignedInfo and not the
  // manifest because assemble writes SignedInfo first.
  const Case cases[] = {
      {"no manifest", assemble({without_manifest, signed_info_of(without_manifest), signed_info_of(without_manifest)}),
       "a assinatura não cobre partes do pacote"},
      {"no object", "<Signature><SignedInfo/></Signature>", "Estrutura inválida: <Object> não encontrado"},
      {"entity bomb", bomb,
       "Estrutura inválida: erro de parsing XML (declaração de tipo de documento recusada)"},
      {"ec key", assemble({with_manifest, signed_info_of(with_manifest), signed_info_of(with_manifest), false, true, &ec}),
       "Estrutura inválida: chave pública RSA não suportada (chave do tipo id-ecPublicKey)"},
      {"unresolved reference",
       assemble({with_manifest, replaced(signed_info_of(with_manifest), "#idPackageObject", "#elsewhere"),
                 replaced(signed_info_of(with_manifest), "#idPackageObject", "#elsewhere")}),
       "Referência do <SignedInfo> não resolvida: #elsewhere"},
      {"sha384 digest",
       replaced(assemble({with_manifest, signed_info_of(with_manifest), signed_info_of(with_manifest)}),
                "xmlenc#sha256\"></DigestMethod><DigestValue>", "xmldsig-more#sha384\"></DigestMethod><DigestValue>"),
       "Algoritmo de digest desconhecido: http://www.w3.org/2001/04/xmldsig-more#sha384"},
  };
  for (const Case& c : cases) {
    const auto package = dir.path() / "case.dwfx";
    std::filesystem::copy_file(unsigned_package, package, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(embed_opc_signature(package, c.document, test_pki().signer.certificate_der()).ok());
    const SignatureVerification result = only_result(package, trust);
    EXPECT_EQ(result.status.kind, Kind::Indeterminate) << c.what;
    EXPECT_EQ(result.status.reason, c.reason) << c.what;
    // An unsupported key must not stop the other work: the digests are still checked and the key
    // is still described.
    if (std::string(c.what) == "ec key") {
      EXPECT_EQ(result.object_digest_ok, true);
      EXPECT_EQ(result.public_key_algorithm, "ECDSA");
      EXPECT_EQ(result.public_key_bits, 256u);
    }
    // The signature itself holds; the result is Indeterminate only because no package part is
    // covered.
    if (std::string(c.what) == "no manifest") {
      EXPECT_EQ(result.signed_info_ok, true);
    }
  }
}

// A deflated entry of size bytes of zeros, compressed in pieces.
ZipCompressedEntry zero_bomb(std::uint64_t size) {
  // Zero initialization leaves the allocator hooks null, which makes zlib use its own.
  z_stream stream{};
  // Negative window bits give raw deflate data without the zlib header and trailer, as ZIP entries
  // need. The lowest level with run-length matching is quick and still shrinks zeros greatly.
  deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 9, Z_RLE);
  // One buffer of 1 MiB is fed again and again, so the full unpacked size is never held in memory.
  std::vector<std::uint8_t> zeros(1 << 20), out(1 << 16);
  ZipCompressedEntry entry{8, 0, {}, 0, size};
  uLong crc = crc32(0, nullptr, 0);
  for (std::uint64_t left = size; left > 0 || stream.avail_in > 0;) {
    // New input is offered only once the previous piece has been consumed.
    if (stream.avail_in == 0 && left > 0) {
      const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
      crc = crc32(crc, zeros.data(), piece);
      stream.next_in = zeros.data();
      stream.avail_in = piece;
      // Counted down before deflate runs, so the final piece already goes in with Z_FINISH. For 1
      // GiB there are 1024 pieces, and the last one brings this to zero.
      left -= piece;
    }
    // A completely filled output buffer means that more may be pending, so deflate is called again
    // until it leaves space.
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      entry.data.insert(entry.data.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
    if (left == 0 && stream.avail_in == 0) break;
  }
  deflateEnd(&stream);
  // Taken over the unpacked zeros, as ZIP requires, not over the compressed data.
  entry.crc = static_cast<std::uint32_t>(crc);
  return entry;
}

// Puts unreadable and misnamed parts beside a real signature and expects one result per signature
// part, with each problem reported in its own place.
TEST(VerifyPackage, OneBadSignaturePartDoesNotHideTheOthers) {
  ScratchDir dir;
  const auto fixture = make_signed_fixture(dir);
  auto archive = ZipArchive::open_file(fixture.signed_package);
  ZipWriter writer;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    auto bytes = archive->read(i);
    ASSERT_TRUE(writer.add_deflated(archive->name(i), *bytes, 6).ok());
  }
  const std::string folder = "package/services/digital-signature/xml-signature/";
  // Unpacks to 1 GiB from a small entry; add_compressed takes the data already deflated.
  ASSERT_TRUE(writer.add_compressed(folder + "huge.psdsxs", zero_bomb(1ull << 30)).ok());
  // The byte 0xe9 opens a three-byte sequence in UTF-8, and the ">" after it is no continuation
  // byte, so the text cannot be valid.
  ASSERT_TRUE(writer.add_deflated(folder + "latin1.psdsxs", std::vector<std::uint8_t>{'<', 0xe9, '>'}, 6).ok());
  // The upper-case extension keeps this from counting as a signature part, so three results are
  // expected, not four.
  ASSERT_TRUE(writer.add_deflated(folder + "upper.PSDSXS", bytes_of("<x/>"), 6).ok());
  const auto package = dir.path() / "many.dwfx";
  ASSERT_TRUE(writer.finish_to_file(package).ok());

  const auto results = verify_package_signatures(package, test_trust(dir));
  ASSERT_TRUE(results.ok());
  ASSERT_EQ(results->size(), 3u);
  // A part named like a signature part but not one is a package part the signature does not cover.
  EXPECT_EQ((*results)[0].status,
            VerificationStatus::invalid("A parte do pacote " + std::string("/") + folder +
                                        "upper.PSDSXS não está coberta pela assinatura"));
  // No Id can be read from such a part, so its file name serves as the identifier.
  EXPECT_EQ((*results)[1].signature_id, "huge.psdsxs");
  EXPECT_EQ((*results)[1].status.kind, Kind::Indeterminate);
  EXPECT_TRUE((*results)[1].status.reason.starts_with("Parte de assinatura ilegível: ")) << (*results)[1].status.reason;
  EXPECT_EQ((*results)[2].signature_id, "latin1.psdsxs");
  EXPECT_EQ((*results)[2].status.reason, "Parte de assinatura ilegível: o texto não é UTF-8 válido");
}

// Separates three outcomes: a readable package without signatures is a success with an empty list,
// while a file that is no ZIP and a missing file are errors with different prefixes.
TEST(VerifyPackage, InputsWithoutSignaturesAndFilesThatAreNoPackage) {
  ScratchDir dir;
  const TrustAnchors trust = test_trust(dir);
  const auto dwfx = dir.write("plain.dwfx", fixtures::signable_dwfx_package());
  const auto dwf = dir.write("plain.dwf", fixtures::build_dwf_package({}));
  for (const auto& path : {dwfx, dwf}) {
    const auto results = verify_package_signatures(path, trust);
    ASSERT_TRUE(results.ok()) << path;
    EXPECT_TRUE(results->empty());
  }
  const auto pdf = dir.write("drawing.pdf", std::string_view("%PDF-1.7\n%%EOF\n"));
  const auto not_zip = verify_package_signatures(pdf, trust);
  ASSERT_FALSE(not_zip.ok());
  EXPECT_TRUE(not_zip.error().message().starts_with("Erro ao ler/escrever ZIP: ")) << not_zip.error().message();
  const auto missing = verify_package_signatures(dir.path() / "none.dwfx", trust);
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().message().starts_with("Erro de I/O: ")) << missing.error().message();
}

}  // namespace
}  // namespace tavro::sign

namespace tavro::sign {
namespace {

// Varies only the certificates in KeyInfo around one signature, to show that their order does not
// matter and that the missing link to the root does.
TEST(VerifySignature, IntermediatesInKeyInfoLeadToTheRootAndTheSignerIsTheKeyThatVerified) {
  ScratchDir dir;
  const TrustAnchors trust = test_trust(dir);
  fixtures::CertificateProfile intermediate_profile;
  intermediate_profile.subject = {{"CN", "Tavro Test Intermediate"}};
  // Marks it as a certificate authority, which it must be for the leaf it issues to chain through
  // it.
  intermediate_profile.ca = true;
  const auto intermediate = fixtures::issue_test_certificate(intermediate_profile, &test_pki().ca);
  fixtures::CertificateProfile leaf_profile;
  leaf_profile.subject = {{"CN", "Rui Costa"}, {"O", "Atelier"}};
  leaf_profile.key_usages = {"critical,digitalSignature"};
  const auto leaf = fixtures::issue_test_certificate(leaf_profile, &intermediate);

  const auto unsigned_package = dir.write("plans.dwfx", fixtures::signable_dwfx_package());
  const auto parts = package_manifest(unsigned_package);
  ASSERT_TRUE(parts.ok());
  const std::string object = build_signature_object(testing::kFixtureSigningTime, std::nullopt, *parts);
  const std::string signed_info = build_signed_info(base64_encode(sha256(object)));
  // Signed once for all cases: KeyInfo lies outside both SignedInfo and the Object, so changing
  // its certificates leaves the signature intact.
  const auto signature = leaf.sign_sha256_digest(sha256(signed_info));
  const auto document = [&](const std::vector<const fixtures::TestIdentity*>& certificates) {
    std::string text = "<Signature Id=\"idSignature\" xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + signed_info +
                       "<SignatureValue>" + base64_encode(signature) + "</SignatureValue><KeyInfo><X509Data>";
    for (const auto* certificate : certificates)
      text += "<X509Certificate>" + base64_encode(certificate->certificate_der()) + "</X509Certificate>";
    return text + "</X509Data></KeyInfo>" + object + "</Signature>";
  };
  struct Case {
    const char* what;
    std::vector<const fixtures::TestIdentity*> certificates;
    Kind kind;
  };
  // With the leaf alone nothing connects its issuer to the trusted root, so the chain stays open
  // and the result is Indeterminate.
  const Case cases[] = {
      {"leaf then intermediate", {&leaf, &intermediate}, Kind::Valid},
      {"intermediate then leaf", {&intermediate, &leaf}, Kind::Valid},
      {"leaf, intermediate and root", {&leaf, &intermediate, &test_pki().ca}, Kind::Valid},
      {"leaf alone", {&leaf}, Kind::Indeterminate},
  };
  for (const Case& c : cases) {
    const auto package = dir.path() / "chain.dwfx";
    std::filesystem::copy_file(unsigned_package, package, std::filesystem::copy_options::overwrite_existing);
    // The package itself gets just the leaf, so the intermediate can only come from KeyInfo.
    ASSERT_TRUE(embed_opc_signature(package, document(c.certificates), leaf.certificate_der()).ok());
    const SignatureVerification result = only_result(package, trust);
    EXPECT_EQ(result.status.kind, c.kind) << c.what << ": " << result.status.reason;
    // Holds even when the intermediate is listed first, so the signer cannot simply be the first
    // certificate in the list.
    EXPECT_EQ(result.signer_name, "Rui Costa") << c.what;
    EXPECT_EQ(result.signer_organization, "Atelier") << c.what;
    EXPECT_EQ(result.issuer_common_name, "Tavro Test Intermediate") << c.what;
  }
}

}  // namespace
}  // namespace tavro::sign
