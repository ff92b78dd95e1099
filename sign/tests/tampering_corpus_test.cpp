// Packages signed here, then tampered with as an attacker would; none may verify as Valid.
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/support/base64.hpp"
#include "core/support/byte_view.hpp"
#include "core/zip/zip_archive.hpp"
#include "core/zip/zip_writer.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/sha256.hpp"
#include "sign/tests/signing_fixture.hpp"
#include "sign/verify/verify_package.hpp"
#include "sign/xmldsig/signature_document.hpp"

namespace tavro::sign {
namespace {

using fixtures::CertificateProfile;
using fixtures::ScratchDir;
using fixtures::TestIdentity;
using Kind = VerificationStatus::Kind;

// The entries of a package, in order, as name and bytes.
using Entries = std::vector<std::pair<std::string, std::string>>;

// Keeps the archive order, so a rebuilt package differs from the signed one just where a variant
// changes it. The results of open_file and read are dereferenced without a check, so the package
// must be readable.
Entries entries_of(const std::filesystem::path& package) {
  auto archive = ZipArchive::open_file(package);
  Entries entries;
  for (std::size_t i = 0; i < archive->size(); ++i) entries.emplace_back(archive->name(i), text_of(*archive->read(i)));
  return entries;
}

// Returns a reference into the vector, so a caller must finish with it before adding or removing
// entries. When a name occurs twice the first entry is returned. A missing name throws, which
// stops a variant from passing on a package it never changed.
std::string& entry(Entries& entries, const std::string& name) {
  for (auto& [entry_name, bytes] : entries)
    if (entry_name == name) return bytes;
  throw std::runtime_error("no entry " + name);
}

// Drops all entries of that name. An absent name changes nothing and raises no error, unlike
// entry().
void remove_entry(Entries& entries, const std::string& name) {
  std::erase_if(entries, [&](const auto& item) { return item.first == name; });
}

// Changes the first occurrence and leaves later ones alone, so callers pass text long enough to
// pick the right place. Throwing when the text is missing keeps a variant from testing an unedited
// document after the signer's output changes.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("not found: " + from);
  return text.replace(at, from.size(), to);
}

// The zip bytes of the entries; a name given twice is written twice (renamed in place after writing).
std::vector<std::uint8_t> zipped(const Entries& entries) {
  ZipWriter writer;
  std::vector<std::pair<std::string, std::string>> renames;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string name = entries[i].first;
    for (std::size_t j = 0; j < i; ++j)
      if (entries[j].first == name) {
        const std::string stand_in = name.substr(0, name.size() - 1) + "~";
        renames.emplace_back(stand_in, name);
        name = stand_in;
      }
    if (!writer.add_deflated(name, bytes_of(entries[i].second), 6)) throw std::runtime_error("zip " + name);
  }
  auto bytes = writer.finish();
  if (!bytes) throw std::runtime_error("zip");
  std::vector<std::uint8_t> out = std::move(bytes).value();
  // A zip stores an entry's name in its local header and again in the central directory, so the
  // search goes on after the first hit. std::copy returns the position after the written name,
  // where the next search starts.
  for (const auto& [from, to] : renames)
    for (auto at = std::search(out.begin(), out.end(), from.begin(), from.end()); at != out.end();
         at = std::search(at, out.end(), from.begin(), from.end()))
      at = std::copy(to.begin(), to.end(), at);
  return out;
}

// The cache key is the name alone: profile and self_signed count on the first call for a name and
// are ignored later. References stay valid as the map grows, which lets Forgery hold plain
// pointers to these identities.
const TestIdentity& identity(const std::string& name, CertificateProfile profile, bool self_signed = false) {
  static std::map<std::string, TestIdentity> made;
  if (auto found = made.find(name); found != made.end()) return found->second;
  profile.subject = {{"CN", name}, {"O", "Outra Entidade"}};
  // A profile left without key usages may sign documents, so a variant using it is judged on
  // trust, dates or keys and not on key usage.
  if (profile.key_usages.empty()) profile.key_usages = {"critical,nonRepudiation"};
  // A null issuer makes the certificate self-signed. Otherwise the test CA issues it, the same CA
  // that the test installs as its trust anchor.
  return made.emplace(name, fixtures::issue_test_certificate(profile, self_signed ? nullptr : &testing::test_pki().ca))
      .first->second;
}

// The signer of the fixture: her certificate element must match the one in the original KeyInfo
// character for character, because a variant below searches for that text.
const TestIdentity& ana() { return testing::test_pki().signer; }
// Issued by the same CA as ana, so her chain is trusted although she did not sign the original.
const TestIdentity& eva() { return identity("Eva Trusted", {}); }
const TestIdentity& mallory() { return identity("Mallory", {}, true); }
// The CA issued this one too, so the server purpose and key usages are what must rule it out as a
// document signer.
const TestIdentity& tls_server() {
  return identity("www.example.test", {.key_usages = {"critical,digitalSignature,keyEncipherment"}, .extended_key_usage = "serverAuth"});
}
const TestIdentity& encipher_only() { return identity("Cifra", {.key_usages = {"critical,keyEncipherment"}}); }
const TestIdentity& expired() { return identity("Expirado", {.not_after = 1735689600}); }        // 2025-01-01
const TestIdentity& not_yet_valid() { return identity("Futuro", {.not_before = 1893456000}); }  // 2030-01-01

std::string certificate_element(const TestIdentity& who) {
  return "<X509Certificate>" + base64_encode(who.certificate_der()) + "</X509Certificate>";
}

// A signature document made by signer around that Object and SignedInfo (by default the one that
// references the Object), with KeyInfo holding the given certificates.
struct Forgery {
  // Digested as the text stands, with no canonicalisation here, so it should already be in
  // canonical form for the digest to match.
  std::string object;
  // When given, it is signed as it stands, so an unusual SignedInfo still carries a matching RSA
  // signature.
  std::optional<std::string> signed_info = {};
  // Not owned. The identities come from function-local statics, which outlive any Forgery.
  const TestIdentity* signer = &ana();
  // Empty means the signer's certificate alone. A filled list replaces it, so it may leave the
  // signer out or name somebody else.
  std::vector<const TestIdentity*> key_info = {};
  // Placed after the Object and before the closing tag. The default SignedInfo does not reference
  // it, so nothing signs it.
  std::string after_object = {};
};

// Builds the chain from the inside out: the Object's digest goes into SignedInfo, and the
// SignedInfo's digest is signed. The result is consistent with the signer's key, so a verifier has
// to reject it for its certificates, coverage, structure or algorithms.
std::string forged_document(const Forgery& forgery) {
  const std::string signed_info = forgery.signed_info.value_or(build_signed_info(base64_encode(sha256(forgery.object))));
  // The signature covers this exact SignedInfo text. KeyInfo is added afterwards and is covered by
  // no digest, which is why its certificates can be chosen freely.
  const auto signature = forgery.signer->sign_sha256_digest(sha256(signed_info));
  std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Signature Id=\"idSignature\" "
                         "xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + signed_info + "<SignatureValue>" +
                         base64_encode(signature) + "</SignatureValue><KeyInfo><X509Data>";
  const auto key_info = forgery.key_info.empty() ? std::vector<const TestIdentity*>{forgery.signer} : forgery.key_info;
  for (const TestIdentity* who : key_info) document += certificate_element(*who);
  return document + "</X509Data></KeyInfo>" + forgery.object + forgery.after_object + "</Signature>";
}

// The signed package every variant starts from, and what is needed to tamper with it.
struct Original {
  // Members are initialised in the order declared: the fixture needs dir, and entries and parts
  // need the fixture. Keep dir first, which also makes it the last to be destroyed.
  ScratchDir dir;
  testing::SignedFixture fixture = testing::make_signed_fixture(dir);
  Entries entries = entries_of(fixture.signed_package);
  std::string signature_part;
  std::string document;
  // Read from the unsigned package, so it lists none of the parts that signing added.
  std::vector<ManifestReference> parts = *package_manifest(fixture.unsigned_package);
  // An exact slice of document, so replaced() can find it there again.
  std::string object;

  Original() {
    for (const auto& [name, bytes] : entries)
      if (name.ends_with(".psdsxs")) signature_part = name;
    document = entry(entries, signature_part);
    // The 9 is the length of the closing Object tag, so the slice runs from the opening tag
    // through the end of the last closing one.
    object = document.substr(document.find("<Object"), document.rfind("</Object>") + 9 - document.find("<Object"));
  }

  // Uses the fixture's own parts, so a rebuilt Object still covers the whole package and differs
  // in time or reason alone.
  std::string object_with(const std::string& time, const std::optional<std::string>& reason = "Aprovado para obra") const {
    return build_signature_object(time, reason, parts);
  }
};

const Original& original() {
  // Built on first use and then shared by all variants. It is const, so they work on copies and
  // one variant cannot affect the next.
  static const Original instance;
  return instance;
}

struct Variant {
  const char* name;
  // Returns a fresh list of entries, which the test then zips into a package.
  std::function<Entries(const Original&)> tamper;
  // In the table, failed digests, signatures, part coverage and certificate dates expect Invalid.
  // Bad structure, missing trust, an unlinked signature part, a Manifest that covers nothing and
  // unsupported methods in SignedInfo expect Indeterminate.
  Kind kind;
  std::string reason;          // exact, or the start of it when it ends with "*"
  bool xmlsec_judges = false;  // xmlsec1 --verify decides this one by SignedInfo, Object and key alone
  std::string checked_part = {};  // the signature part whose report counts, when not the original's
  bool refused = false;        // the package is refused as a whole
};

Entries with_document(const Original& o, const std::string& document) {
  // Copies the entries and swaps the bytes of the signature part, so all other parts still match
  // their signed digests.
  Entries entries = o.entries;
  entry(entries, o.signature_part) = document;
  return entries;
}

Entries edited_document(const Original& o, const std::string& from, const std::string& to) {
  return with_document(o, replaced(o.document, from, to));
}

Entries forged(const Original& o, const Forgery& forgery) { return with_document(o, forged_document(forgery)); }

Entries with_entry(const Original& o, const std::string& name, const std::string& bytes) {
  // Appends without looking for an equal name, so passing an existing one gives a duplicate entry
  // for zipped() to write.
  Entries entries = o.entries;
  entries.emplace_back(name, bytes);
  return entries;
}

// The name with the "k" of "package" written as the Kelvin sign, which lower-cases to "k".
std::string kelvin_twin(const std::string& name) { return "pac\xE2\x84\xAA" + name.substr(4); }

// Has the same time and parts as the original and differs in the reason, so its Manifest still
// fits the package and the Object digest has to reveal the change.
std::string forged_reason_object(const Original& o) { return o.object_with(testing::kFixtureSigningTime, "Reprovado"); }

// The original document with its Object replaced by text around a forged Object.
std::string around_object(const Original& o, const std::string& before, const std::string& after) {
  // SignedInfo and its signature stay as they were and still hold the original Object's digest.
  // The forged Object fails as soon as it is the one the reference resolves to.
  return replaced(o.document, o.object, before + forged_reason_object(o) + after);
}

// The original SignedInfo hidden as given, a forged Object and a SignedInfo for it.
std::string hidden_signed_info(const Original& o, const std::string& open, const std::string& close) {
  // The 13 is the length of the closing SignedInfo tag, so the slice includes it.
  const std::size_t start = o.document.find("<SignedInfo"), end = o.document.find("</SignedInfo>") + 13;
  const std::string signed_info = o.document.substr(start, end - start);
  std::string document = replaced(o.document, o.object, forged_reason_object(o));
  // The live SignedInfo matches the forged Object, so the digest check passes. SignatureValue was
  // made over the hidden one, so the RSA check is the one that must fail.
  return replaced(document, signed_info,
                  open + signed_info + close + build_signed_info(base64_encode(sha256(forged_reason_object(o)))));
}

const std::string kDigestChanged = "Digest do <Object> não corresponde ao <DigestValue>: o conteúdo assinado foi alterado";
const std::string kSignatureFails = "Assinatura RSA do <SignedInfo> não verifica contra a chave pública do certificado";
const std::string kCoversNothing = "a assinatura não cobre partes do pacote";
const std::string kNotFromOrigin = "A parte de assinatura não é indicada pela origem de assinaturas do pacote";
// The asterisk makes matches() compare the start alone, as the rest of this message gives a
// varying detail.
const std::string kUntrusted = "O certificado não foi emitido por uma autoridade de confiança (*";
const std::string kOffPath = "Estrutura inválida: <KeyInfo> traz certificados fora da cadeia do signatário";
const std::string kNoDocumentSigning = "O certificado do signatário não permite assinar documentos";
// Zip entry names have no leading slash, while part names in the reports do, so the expected
// reasons add it.
const std::string kPages = "Documents/1/Pages/";
const std::string kSignatureFolder = "package/services/digital-signature/";

std::string uncovered(const std::string& part) { return "A parte do pacote " + part + " não está coberta pela assinatura"; }
std::string changed(const std::string& part) { return "A parte do pacote " + part + " foi alterada ou não existe"; }
std::string wrong_type(const std::string& part) {
  return "O tipo de conteúdo da parte do pacote " + part + " não corresponde ao assinado";
}
// The bounds are Unix seconds joined by two dots: 1704067200..1735689600 runs from 2024-01-01 to
// 2025-01-01, which ends five months before the fixture's signing time.
std::string outside_validity(const std::string& bounds) {
  return "Data de assinatura (2025-06-01T10:20:30Z) fora da validade do certificado (" + bounds + ")";
}

// The Object with its Manifest's text replaced.
std::string object_with_manifest(const Original& o, const std::string& manifest) {
  // The result has a new digest, so callers pass it to forged(), which signs it again. The
  // coverage rules then decide, not a digest mismatch.
  const std::string object = o.object_with(testing::kFixtureSigningTime);
  const std::size_t start = object.find("<Manifest>"), end = object.find("</Manifest>") + 11;
  return object.substr(0, start) + manifest + object.substr(end);
}

// Gives the Manifest's first entry, which is the one for /_rels/.rels, as the expected reason for
// the repeated reference shows.
std::string first_reference(const Original& o) {
  const std::string object = o.object_with(testing::kFixtureSigningTime);
  const std::size_t start = object.find("<Reference "), end = object.find("</Reference>") + 12;
  return object.substr(start, end - start);
}

// Edits SignedInfo before it is signed. The signature therefore still verifies, and the verifier
// must object to the edited method or URI itself.
std::string signed_info_with(const std::string& object, const std::string& from, const std::string& to) {
  return replaced(build_signed_info(base64_encode(sha256(object))), from, to);
}

// Marks the place inside the Object's Reference where a Transforms element belongs, ahead of
// DigestMethod. Callers put this text back after what they insert.
const std::string kObjectDigestMethod =
    "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"></DigestMethod><DigestValue>";
const std::string kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

std::vector<Variant> variants() {
  const std::string time = testing::kFixtureSigningTime;
  return {
      // Wrapping: the original hidden in markup the old text scanner read into.
      {"original Object in a comment before a forged one",
       [](const Original& o) { return with_document(o, around_object(o, "<!--" + o.object + "-->", "")); },
       Kind::Invalid, kDigestChanged, true},
      {"original Object in a CDATA section", [](const Original& o) {
         // CDATA is plain character data to an XML parser, so the original is no element here and
         // the forged Object is the one that carries the Id.
         return with_document(o, around_object(o, "<![CDATA[" + o.object + "]]>", ""));
       }, Kind::Invalid, kDigestChanged, true},
      {"original Object in a processing instruction", [](const Original& o) {
         return with_document(o, around_object(o, "<?keep " + o.object + "?>", ""));
       }, Kind::Invalid, kDigestChanged, true},
      {"original Object in a comment inside the forged one", [](const Original& o) {
         // Canonical XML without comments drops the hidden original before digesting, but what is
         // left is still the forged text, so its digest does not match.
         const std::string forged = forged_reason_object(o);
         return with_document(o, replaced(o.document, o.object,
                                          replaced(forged, "<SignatureProperties>", "<!--" + o.object + "--><SignatureProperties>")));
       }, Kind::Invalid, kDigestChanged, true},
      {"original SignedInfo in a comment", [](const Original& o) {
         return with_document(o, hidden_signed_info(o, "<!--", "-->"));
       }, Kind::Invalid, kSignatureFails, true},
      {"original SignedInfo in a CDATA section", [](const Original& o) {
         return with_document(o, hidden_signed_info(o, "<![CDATA[", "]]>"));
       }, Kind::Invalid, kSignatureFails, true},
      {"original SignedInfo in a processing instruction", [](const Original& o) {
         // A processing instruction ends at its closing mark, so the SignedInfo inside it is never
         // parsed as an element.
         return with_document(o, hidden_signed_info(o, "<?keep ", "?>"));
       }, Kind::Invalid, kSignatureFails, true},
      {"processing instruction added inside the signed Object",
       [](const Original& o) { return edited_document(o, "<SignatureProperties>", "<?page 3?><SignatureProperties>"); },
       Kind::Invalid, kDigestChanged, true},
      {"forged Object after the original with the same Id", [](const Original& o) {
         // The first Object with the Id still has the signed digest, so a lookup that stops at the
         // first match would accept the document while the forged one is also present.
         return with_document(o, around_object(o, o.object, ""));
       }, Kind::Indeterminate, "Estrutura inválida: Id repetido (idPackageObject)"},
      {"forged Object before the original with the same Id", [](const Original& o) {
         // The mirror case: here a lookup that keeps the last match would land on the original.
         return with_document(o, around_object(o, "", o.object));
       }, Kind::Indeterminate, "Estrutura inválida: Id repetido (idPackageObject)"},
      {"second SignedInfo inside an Object", [](const Original& o) {
         // This edit also alters the signed Object, yet the expected reason is the repeated
         // element, so structure has to be judged before digests.
         return edited_document(o, "<SignatureProperties>",
                                "<SignedInfo></SignedInfo><SignatureProperties>");
       }, Kind::Indeterminate, "Estrutura inválida: mais de um elemento <SignedInfo>"},
      {"second Signature inside an Object", [](const Original& o) {
         // The second Signature sits in an Object of its own, leaving the signed Object and
         // SignedInfo as they were. The structure rule is the one thing that can refuse it.
         return with_document(o, replaced(o.document, "</Signature>", "<Object><Signature></Signature></Object></Signature>"));
       }, Kind::Indeterminate, "Estrutura inválida: mais de um elemento <Signature>"},
      {"signature wrapped in another root", [](const Original& o) {
         // Starts at the root element and so drops the XML declaration, which may stand only at
         // the very beginning of a document.
         const std::string body = o.document.substr(o.document.find("<Signature"));
         return with_document(o, "<?xml version=\"1.0\"?><Envelope>" + body + "</Envelope>");
       }, Kind::Indeterminate, "Estrutura inválida: <Signature> não é o elemento raiz"},
      {"Id moved from the original Object to a forged one", [](const Original& o) {
         // Both Ids must be renamed, because the forged Object brings its own copies. If either
         // stayed, the document would be refused for a repeated Id and never reach the digest
         // check.
         const std::string renamed = replaced(replaced(o.object, "Id=\"idPackageObject\"", "Id=\"idKept\""),
                                              "Id=\"idSignatureTime\"", "Id=\"idKeptTime\"");
         return with_document(o, replaced(o.document, o.object, renamed + forged_reason_object(o)));
       }, Kind::Invalid, kDigestChanged, true},
      {"Id moved onto a SignatureProperty of the Object", [](const Original& o) {
         // The Id is taken off the Object first, so it is still unique after the move. The
         // reference then resolves to the SignatureProperty, which the expected reason names.
         std::string document = replaced(o.document, "Id=\"idPackageObject\"", "");
         return with_document(o, replaced(document, "Id=\"idSignatureTime\"", "Id=\"idPackageObject\""));
       }, Kind::Invalid, "Digest do <SignatureProperty> não corresponde ao <DigestValue>: o conteúdo assinado foi alterado",
       true},
      {"reason changed", [](const Original& o) { return edited_document(o, "Aprovado para obra", "Reprovado"); },
       Kind::Invalid, kDigestChanged, true},
      {"signature value changed", [](const Original& o) { return edited_document(o, "<SignatureValue>", "<SignatureValue>AAAA"); },
       Kind::Invalid, kSignatureFails, true},

      // Parts added, removed, renamed, changed or twinned.
      {"page added", [](const Original& o) { return with_entry(o, kPages + "3.fpage", "<FixedPage/>"); },
       Kind::Invalid, uncovered("/" + kPages + "3.fpage")},
      {"annotations added", [](const Original& o) { return with_entry(o, "annotations.json", "{\"notes\":[]}"); },
       Kind::Invalid, uncovered("/annotations.json")},
      {"part added in the signature folder",
       [](const Original& o) { return with_entry(o, kSignatureFolder + "page.fpage", "<FixedPage/>"); },
       Kind::Invalid, uncovered("/" + kSignatureFolder + "page.fpage")},
      {"page removed", [](const Original& o) {
         Entries entries = o.entries;
         remove_entry(entries, kPages + "2.fpage");
         return entries;
       }, Kind::Invalid, changed("/" + kPages + "2.fpage")},
      {"page renamed", [](const Original& o) {
         Entries entries = o.entries;
         // Leaves a signed part missing and an unsigned one present. The expected reason names the
         // missing part.
         for (auto& [name, bytes] : entries)
           if (name == kPages + "2.fpage") name = kPages + "9.fpage";
         return entries;
       }, Kind::Invalid, changed("/" + kPages + "2.fpage")},
      {"page changed", [](const Original& o) {
         Entries entries = o.entries;
         // One trailing space leaves the page well-formed but changes its bytes, and so its
         // digest.
         entry(entries, kPages + "1.fpage") += " ";
         return entries;
       }, Kind::Invalid, changed("/" + kPages + "1.fpage")},
      {"lower-case twin of a page", [](const Original& o) { return with_entry(o, "documents/1/pages/1.fpage", "<FixedPage/>"); },
       Kind::Invalid, "O pacote tem duas partes com o nome documents/1/pages/1.fpage"},
      {"twin of the signature part by Unicode case (the Kelvin sign folds to k)", [](const Original& o) {
         // The twin holds the genuine document, so nothing in its content gives it away. Case
         // folding limited to ASCII would take the two names for different parts.
         return with_entry(o, kelvin_twin(o.signature_part), o.document);
       }, Kind::Invalid, "O pacote tem duas partes com o nome " + kelvin_twin(kSignatureFolder) + "*"},
      {"percent-encoded twin of a page", [](const Original& o) { return with_entry(o, kPages + "%31.fpage", "<FixedPage/>"); },
       Kind::Invalid, uncovered("/" + kPages + "%31.fpage")},
      {"page entry twice", [](const Original& o) {
         Entries entries = o.entries;
         entries.emplace_back(kPages + "1.fpage", "<FixedPage/>");
         return entries;
       }, Kind::Invalid, "entrada repetida no arquivo: " + kPages + "1.fpage", false, "", true},
      {"signature part entry twice", [](const Original& o) {
         Entries entries = o.entries;
         // The second entry has the same bytes as the first, so the repeated name alone must cause
         // the refusal.
         entries.emplace_back(o.signature_part, o.document);
         return entries;
       }, Kind::Invalid, "entrada repetida no arquivo: " + kSignatureFolder + "xml-signature/*", false, "", true},

      // Content types.
      {"page content type changed", [](const Original& o) {
         Entries entries = o.entries;
         // The page bytes stay the same while their declared type changes, so the type has to be
         // checked against the one in the Manifest.
         entry(entries, "[Content_Types].xml") =
             replaced(entry(entries, "[Content_Types].xml"), "xps-fixedpage+xml", "xps-resourcedictionary+xml");
         return entries;
       }, Kind::Invalid, wrong_type("/" + kPages + "1.fpage")},
      {"override for one page", [](const Original& o) {
         Entries entries = o.entries;
         // In OPC an Override takes precedence over the Default for an extension, so page 2
         // changes type and the other pages keep theirs.
         entry(entries, "[Content_Types].xml") = replaced(entry(entries, "[Content_Types].xml"), "</Types>",
             "<Override PartName=\"/" + kPages + "2.fpage\" ContentType=\"text/html\"/></Types>");
         return entries;
       }, Kind::Invalid, wrong_type("/" + kPages + "2.fpage")},
      {"content types removed", [](const Original& o) {
         Entries entries = o.entries;
         remove_entry(entries, "[Content_Types].xml");
         return entries;
       }, Kind::Invalid, wrong_type("/_rels/.rels")},
      {"signed content type differs from the package's", [](const Original& o) {
         // The reverse of the cases above: the package is unchanged and the properly signed
         // Manifest states another type.
         const std::string object =
             replaced(o.object_with(testing::kFixtureSigningTime), "xps-fixedpage+xml\"", "xps-fixedpage+html\"");
         return forged(o, {object});
       }, Kind::Invalid, wrong_type("/" + kPages + "1.fpage")},

      // Relationships and the signature origin.
      {"package relationship retargeted", [](const Original& o) {
         Entries entries = o.entries;
         entry(entries, "_rels/.rels") = replaced(entry(entries, "_rels/.rels"), "FixedDocumentSequence.fdseq", "Other.fdseq");
         return entries;
       }, Kind::Invalid, changed("/_rels/.rels")},
      {"thumbnail relationship with its part added", [](const Original& o) {
         // The expected reason names the picture and not /_rels/.rels, so an added relationship
         // does not break the signed reference to that part, and coverage has to catch the new
         // part.
         Entries entries = with_entry(o, "thumbnail.png", "png");
         entry(entries, "_rels/.rels") = replaced(entry(entries, "_rels/.rels"), "</Relationships>",
             "<Relationship Id=\"rT\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail\" "
             "Target=\"/thumbnail.png\"/></Relationships>");
         return entries;
       }, Kind::Invalid, uncovered("/thumbnail.png")},
      {"origin relationship points elsewhere", [](const Original& o) {
         Entries entries = o.entries;
         const std::string origin_rels = kSignatureFolder + "_rels/origin.psdsor.rels";
         // The relationship now targets a name with an extra 0, while the signature part and its
         // content stay as they were.
         entry(entries, origin_rels) = replaced(entry(entries, origin_rels), ".psdsxs", "0.psdsxs");
         return entries;
       }, Kind::Indeterminate, kNotFromOrigin},
      {"signature part copied under a name the origin does not give", [](const Original& o) {
         // The original is still in the package with its own report, so checked_part picks out the
         // copy's.
         return with_entry(o, kSignatureFolder + "xml-signature/copy.psdsxs", o.document);
       }, Kind::Indeterminate, kNotFromOrigin, false, kSignatureFolder + "xml-signature/copy.psdsxs"},
      {"origin relationship removed from the package", [](const Original& o) {
         Entries entries = o.entries;
         std::string& rels = entry(entries, "_rels/.rels");
         // Searches backwards from the origin's target to the start of the element that holds it.
         // The 2 on the next line covers the closing slash and bracket.
         const std::size_t start = rels.rfind("<Relationship ", rels.find("digital-signature/origin"));
         rels.erase(start, rels.find("/>", start) + 2 - start);
         return entries;
       }, Kind::Invalid, uncovered("/" + kSignatureFolder + "origin.psdsor")},

      // Certificates in KeyInfo.
      {"foreign certificate appended", [](const Original& o) {
         // KeyInfo is not signed, so digest and RSA checks still pass. The rule that all
         // certificates lie on the signer's chain has to refuse this.
         return edited_document(o, "</X509Data>", certificate_element(mallory()) + "</X509Data>");
       }, Kind::Indeterminate, kOffPath},
      {"trusted foreign certificate put first", [](const Original& o) {
         // Eva's chain is trusted, so a verifier that took the first certificate as the signer's
         // would report the wrong person.
         return edited_document(o, "<X509Data>", "<X509Data>" + certificate_element(eva()));
       }, Kind::Indeterminate, kOffPath},
      {"certificate replaced by a foreign one", [](const Original& o) {
         const std::string document = o.document;
         const std::size_t start = document.find("<X509Certificate>"), end = document.find("</X509Certificate>") + 18;
         return with_document(o, document.substr(0, start) + certificate_element(mallory()) + document.substr(end));
       }, Kind::Invalid, kSignatureFails, true},
      {"certificate removed and the package's certificate part replaced", [](const Original& o) {
         // With KeyInfo gone, the package's certificate part is what remains to verify against,
         // and it now holds a key that did not make the signature.
         Entries entries = edited_document(o, "<KeyInfo><X509Data>" + certificate_element(ana()) + "</X509Data></KeyInfo>", "");
         for (auto& [name, bytes] : entries)
           if (name.ends_with(".cer")) bytes = text_of(mallory().certificate_der());
         return entries;
       }, Kind::Invalid, kSignatureFails},

      // Signers with keys the trust anchors accept, or certificates that must not sign.
      {"trusted foreign signer beside the named signer's certificate", [](const Original& o) {
         // Eva's signature verifies and her chain is trusted, so the document is refused because
         // ana's certificate is not part of that chain.
         return forged(o, {forged_reason_object(o), std::nullopt, &eva(), {&ana(), &eva()}});
       }, Kind::Indeterminate, kOffPath},
      {"trusted foreign signer after the named signer's certificate", [](const Original& o) {
         // The same pair in the other order: the outcome must not depend on which certificate
         // comes first.
         return forged(o, {forged_reason_object(o), std::nullopt, &eva(), {&eva(), &ana()}});
       }, Kind::Indeterminate, kOffPath},
      {"trusted foreign key under the named signer's certificate", [](const Original& o) {
         // The one certificate present names ana, but eva's key signed, so the RSA check fails
         // before trust matters.
         return forged(o, {forged_reason_object(o), std::nullopt, &eva(), {&ana()}});
       }, Kind::Invalid, kSignatureFails, true},
      {"self-signed signer", [](const Original& o) { return forged(o, {forged_reason_object(o), std::nullopt, &mallory()}); },
       Kind::Indeterminate, kUntrusted},
      {"TLS server certificate", [](const Original& o) {
         return forged(o, {forged_reason_object(o), std::nullopt, &tls_server()});
       }, Kind::Indeterminate, kNoDocumentSigning},
      {"key usage for encipherment only", [](const Original& o) {
         return forged(o, {forged_reason_object(o), std::nullopt, &encipher_only()});
       }, Kind::Indeterminate, kNoDocumentSigning},
      {"expired certificate", [](const Original& o) { return forged(o, {forged_reason_object(o), std::nullopt, &expired()}); },
       Kind::Invalid, outside_validity("1704067200..1735689600")},
      {"certificate not yet valid", [](const Original& o) {
         return forged(o, {forged_reason_object(o), std::nullopt, &not_yet_valid()});
       }, Kind::Invalid, outside_validity("1893456000..2051222400")},

      // Signing times outside what was signed.
      {"expired certificate, unsigned time in a second Object", [](const Original& o) {
         // The signed Object has an empty time, so the only date is in text no digest covers.
         // Accepting 2024-12-01 would place the signing inside the certificate's validity, which
         // ends on 2025-01-01.
         const std::string unsigned_time =
             "<Object><SignatureProperties><SignatureProperty Id=\"idOther\" Target=\"#idSignature\">"
             "<mdssi:SignatureTime xmlns:mdssi=\"http://schemas.openxmlformats.org/package/2006/digital-signature\">"
             "<mdssi:Format>YYYY-MM-DDThh:mm:ssTZD</mdssi:Format><mdssi:Value>2024-12-01T00:00:00Z</mdssi:Value>"
             "</mdssi:SignatureTime></SignatureProperty></SignatureProperties></Object>";
         return forged(o, {build_signature_object("", std::nullopt, o.parts), std::nullopt, &expired(), {}, unsigned_time});
       }, Kind::Indeterminate, kUntrusted},
      {"expired certificate, unsigned XAdES time in KeyInfo", [](const Original& o) {
         const std::string document = forged_document({build_signature_object("", std::nullopt, o.parts), std::nullopt, &expired()});
         // The time is inserted after signing, in KeyInfo, so the signature still verifies and the
         // date must be ignored.
         return with_document(o, replaced(document, "</X509Data>", "</X509Data><SigningTime>2024-12-01T00:00:00Z</SigningTime>"));
       }, Kind::Indeterminate, kUntrusted},

      // Manifests that cover nothing, or not everything, or twice.
      {"empty Manifest", [](const Original& o) { return forged(o, {object_with_manifest(o, "<Manifest></Manifest>")}); },
       Kind::Indeterminate, kCoversNothing},
      {"no Manifest", [](const Original& o) {
         // An empty list of parts: the signature itself holds but vouches for nothing in the
         // package.
         return forged(o, {build_signature_object(testing::kFixtureSigningTime, std::nullopt, {})});
       }, Kind::Indeterminate, kCoversNothing},
      {"Manifest with one part only", [](const Original& o) {
         // The one reference is correct, so the check has to go from the package's parts to the
         // Manifest as well as the other way.
         return forged(o, {object_with_manifest(o, "<Manifest>" + first_reference(o) + "</Manifest>")});
       }, Kind::Invalid, uncovered("/FixedDocumentSequence.fdseq")},
      {"Manifest naming one part twice", [](const Original& o) {
         const std::string object = o.object_with(testing::kFixtureSigningTime);
         // The repeated reference is an exact copy with a correct digest, so the repetition itself
         // is what must be refused.
         return forged(o, {replaced(object, "</Manifest>", first_reference(o) + "</Manifest>")});
       }, Kind::Invalid, "A parte do pacote /_rels/.rels é referida mais de uma vez"},

      // Canonicalisations and transforms this verifier does not implement.
      {"unknown canonicalisation", [](const Original& o) {
         const std::string object = forged_reason_object(o);
         // The start of the closing tag is part of the search text, which ties the edit to
         // CanonicalizationMethod and not to another use of the same identifier.
         return forged(o, {object, signed_info_with(object, "xml-c14n-20010315\"></Canon", "xml-c14n-20010315#Unknown\"></Canon")});
       }, Kind::Indeterminate, "Método de canonicalização não suportado: " + kC14n + "#Unknown", true},
      {"XSLT transform on the Object reference", [](const Original& o) {
         const std::string object = forged_reason_object(o);
         return forged(o, {object, signed_info_with(object, kObjectDigestMethod,
                                                    "<Transforms><Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xslt-19991116\">"
                                                    "</Transform></Transforms>" + kObjectDigestMethod)});
       }, Kind::Indeterminate,
       "Transformação não suportada na referência #idPackageObject: http://www.w3.org/TR/1999/REC-xslt-19991116"},
      {"enveloped-signature transform on the Object reference", [](const Original& o) {
         // A standard XML signature transform, but not one accepted on this reference: it must be
         // refused by name and not skipped.
         const std::string object = forged_reason_object(o);
         return forged(o, {object, signed_info_with(object, kObjectDigestMethod,
                                                    "<Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\">"
                                                    "</Transform></Transforms>" + kObjectDigestMethod)});
       }, Kind::Indeterminate,
       "Transformação não suportada na referência #idPackageObject: http://www.w3.org/2000/09/xmldsig#enveloped-signature"},
      {"unknown transform on a part reference", [](const Original& o) {
         // For a part reference the unknown transform is reported as a changed part and gives
         // Invalid, whereas on the Object reference it gives Indeterminate.
         const std::string object = o.object_with(testing::kFixtureSigningTime);
         return forged(o, {replaced(object, "<Transform Algorithm=\"" + kC14n + "\">",
                                    "<Transform Algorithm=\"urn:unknown\">")});
       }, Kind::Invalid, changed("/_rels/.rels")},
      {"reference to a document outside the signature", [](const Original& o) {
         const std::string object = forged_reason_object(o);
         return forged(o, {object, signed_info_with(object, "URI=\"#idPackageObject\"", "URI=\"http://example.test/x\"")});
       }, Kind::Indeterminate, "Referência do <SignedInfo> não suportada: http://example.test/x"},
  };
}

bool matches(const std::string& reason, const std::string& expected) {
  // The asterisk is removed and the rest must begin the reason. An expected text that really ended
  // in one could not be compared exactly.
  if (expected.ends_with('*')) return reason.starts_with(expected.substr(0, expected.size() - 1));
  return reason == expected;
}

TEST(TamperingCorpus, NoTamperedPackageVerifiesAsValid) {
  const Original& o = original();
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "anchors");
  // The test CA is the one certificate written to this folder, so Mallory's self-signed
  // certificate has no anchor here.
  dir.write("anchors/ca.pem", testing::test_pki().ca.certificate_pem());
  const TrustAnchors trust = TrustAnchors::load(dir.path() / "anchors", false);
  const bool have_xmlsec = testing::have_program("xmlsec1");
  // The control case: if the untouched package were not Valid, the variants could be rejected for
  // a cause they all share, and the test would prove nothing.
  const auto untouched = verify_package_signatures(o.fixture.signed_package, trust);
  ASSERT_TRUE(untouched.ok());
  ASSERT_EQ(untouched->front().status, VerificationStatus::valid()) << untouched->front().status.reason;

  const auto cases = variants();
  // Guards against cases being dropped from the table unnoticed.
  EXPECT_GE(cases.size(), 50u);
  for (const Variant& variant : cases) {
    SCOPED_TRACE(variant.name);
    // Each variant overwrites the same file, so it must be fully judged before the next one is
    // written.
    const auto package = dir.write("tampered.dwfx", zipped(variant.tamper(o)));
    const auto results = verify_package_signatures(package, trust);
    // A refused package yields an error and no reports, so its detail is compared and the
    // variant's kind is not looked at.
    if (variant.refused) {
      ASSERT_FALSE(results.ok());
      EXPECT_TRUE(matches(results.error().detail(), variant.reason)) << results.error().detail();
      continue;
    }
    ASSERT_TRUE(results.ok()) << results.error().message();
    const std::string part = "/" + (variant.checked_part.empty() ? o.signature_part : variant.checked_part);
    // Found by name and not by position, since a package may hold more than one signature part.
    const auto report = std::find_if(results->begin(), results->end(), [&](const auto& r) { return r.part_name == part; });
    ASSERT_NE(report, results->end());
    EXPECT_EQ(report->status.kind, variant.kind) << report->status.reason;
    // Checking the reason as well as the kind shows that the intended rule rejected the package
    // and not some side effect of the edit.
    EXPECT_TRUE(matches(report->status.reason, variant.reason)) << report->status.reason;
    // A second opinion from an independent implementation, skipped where the program is not
    // installed.
    if (variant.xmlsec_judges && have_xmlsec) {
      // A new directory for each report, so part files written for an earlier variant cannot be
      // picked up.
      ScratchDir peer_dir;
      const std::string verdict = testing::xmlsec_report(peer_dir, package, testing::test_pki().ca);
      // OK must stand on a line of its own, at the start of the report or after a line break, so a
      // longer line that contains it does not count as acceptance.
      const bool peer_accepts = verdict.starts_with("OK\n") || verdict.find("\nOK\n") != std::string::npos;
      EXPECT_FALSE(peer_accepts) << verdict.substr(0, 1500);
    }
  }
}

}  // namespace
}  // namespace tavro::sign
