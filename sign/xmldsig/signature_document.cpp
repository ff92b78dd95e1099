/*
 * Writes the signature document by plain string appends, already in canonical form, so each digest
 * is taken over the text as built with no XML library involved. A signer works from the inside
 * out: object_digest hashes the Object, signed_info_digest hashes the SignedInfo carrying that
 * digest, and the RSA signature over the result goes to build_signature_xml. That last step builds
 * the Object and SignedInfo again, so the inputs must be identical or the signature will not
 * match.
 */
#include "sign/xmldsig/signature_document.hpp"

#include <algorithm>

#include "core/support/base64.hpp"
#include "sign/xmldsig/canonical_text.hpp"
#include "sign/xmldsig/dsig_names.hpp"

namespace tavro::sign {
namespace {

constexpr std::uint8_t kSha256DigestInfoPrefix[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                                    0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

// Appends an element written as a start tag and an end tag around nothing.
void append_empty(std::string& out, std::string_view name, std::string_view attribute, std::string_view value) {
  out += '<';
  out += name;
  out += ' ';
  out += attribute;
  out += "=\"";
  append_c14n_attribute(out, value);
  // Canonical XML has no self-closing form; writing "/>" would give a different digest from the
  // one a verifier computes.
  out += "\"></";
  out += name;
  out += '>';
}

// The order matters: the relationships transform selects and arranges the entries, then
// canonicalisation turns its XML result into the bytes that are digested.
void append_transforms(std::string& out, const std::vector<std::string>& relationship_types) {
  out += "<Transforms><Transform Algorithm=\"";
  out += kRelationshipTransform;
  out += "\">";
  for (const std::string& type : relationship_types) {
    // No enclosing element declares mdssi, so each one declares it itself, ahead of its attributes
    // as canonical order requires.
    out += "<mdssi:RelationshipsGroupReference xmlns:mdssi=\"";
    out += kOpcSignatureNamespace;
    out += "\" SourceType=\"";
    append_c14n_attribute(out, type);
    out += "\"></mdssi:RelationshipsGroupReference>";
  }
  out += "</Transform>";
  append_empty(out, "Transform", "Algorithm", kC14nAlgorithm);
  out += "</Transforms>";
}

// Needs both the suffix and the folder: "/_rels/.rels" and "/word/_rels/document.xml.rels" match,
// "/word/a.rels" does not. The comparison is case-sensitive.
bool is_relationships_part(const ManifestReference& part) {
  return part.part_name.ends_with(".rels") && part.part_name.find("/_rels/") != std::string::npos;
}

void append_manifest(std::string& out, const std::vector<ManifestReference>& parts) {
  out += "<Manifest>";
  for (const ManifestReference& part : parts) {
    out += "<Reference URI=\"";
    // Gives for example "/word/document.xml?ContentType=application/xml"; the name and type are
    // escaped together.
    append_c14n_attribute(out, part.part_name + "?ContentType=" + part.content_type);
    out += "\">";
    if (is_relationships_part(part)) append_transforms(out, part.relationship_types);
    append_empty(out, "DigestMethod", "Algorithm", kSha256Algorithm);
    out += "<DigestValue>";
    // Base64 contains no character that needs escaping.
    out += part.digest_base64;
    out += "</DigestValue></Reference>";
  }
  out += "</Manifest>";
}

// The inner text is inserted as markup, so callers must escape character data first.
void append_opc_element(std::string& out, std::string_view name, std::string_view inner) {
  out += "<mdssi:";
  out += name;
  out += " xmlns:mdssi=\"";
  out += kOpcSignatureNamespace;
  out += "\">";
  out += inner;
  out += "</mdssi:";
  out += name;
  out += '>';
}

}  // namespace

std::string build_signature_object(const std::string& signing_time, const std::optional<std::string>& reason,
                                   const std::vector<ManifestReference>& parts) {
  // The namespace is declared here although the enclosing Signature declares it too.
  // Canonicalising the Object on its own puts the inherited declaration on its start tag, so the
  // text must carry it to hash alike.
  std::string out = "<Object xmlns=\"";
  out += kDsigNamespace;
  out += "\" Id=\"";
  out += kPackageObjectId;
  out += "\">";
  if (!parts.empty()) append_manifest(out, parts);
  // The Target names the Id that build_signature_xml gives the Signature element.
  out += "<SignatureProperties><SignatureProperty Id=\"idSignatureTime\" Target=\"#idSignature\">";
  std::string time = "<mdssi:Format>YYYY-MM-DDThh:mm:ssTZD</mdssi:Format><mdssi:Value>";
  append_c14n_text(time, signing_time);
  time += "</mdssi:Value>";
  append_opc_element(out, "SignatureTime", time);
  if (reason) {
    std::string escaped;
    append_c14n_text(escaped, *reason);
    append_opc_element(out, "SignatureReason", escaped);
  }
  out += "</SignatureProperty></SignatureProperties></Object>";
  return out;
}

ObjectDigest object_digest(const std::string& signing_time, const std::optional<std::string>& reason,
                           const std::vector<ManifestReference>& parts) {
  const Sha256Digest digest = sha256(build_signature_object(signing_time, reason, parts));
  return {base64_encode(digest), digest};
}

// Takes the digest as base64 and inserts it unescaped. Attributes are written in canonical order,
// Type before URI.
std::string build_signed_info(const std::string& object_digest_base64) {
  std::string out = "<SignedInfo xmlns=\"";
  out += kDsigNamespace;
  out += "\">";
  append_empty(out, "CanonicalizationMethod", "Algorithm", kC14nAlgorithm);
  append_empty(out, "SignatureMethod", "Algorithm", kRsaSha256Algorithm);
  out += "<Reference Type=\"";
  out += kObjectType;
  out += "\" URI=\"#";
  out += kPackageObjectId;
  out += "\">";
  append_empty(out, "DigestMethod", "Algorithm", kSha256Algorithm);
  out += "<DigestValue>";
  out += object_digest_base64;
  out += "</DigestValue></Reference></SignedInfo>";
  return out;
}

Sha256Digest signed_info_digest(const std::string& object_digest_base64) {
  return sha256(build_signed_info(object_digest_base64));
}

std::vector<std::uint8_t> digest_info_sha256(std::span<const std::uint8_t, 32> digest) {
  // The prefix elements are single bytes, so sizeof is also their count: 19 + 32 = 51 bytes.
  std::vector<std::uint8_t> out(sizeof kSha256DigestInfoPrefix + digest.size());
  std::copy(std::begin(kSha256DigestInfoPrefix), std::end(kSha256DigestInfoPrefix), out.begin());
  std::copy(digest.begin(), digest.end(), out.begin() + sizeof kSha256DigestInfoPrefix);
  return out;
}

std::string build_signature_xml(std::span<const std::uint8_t> certificate_der, std::span<const std::uint8_t> signature,
                                const std::string& signing_time, const std::optional<std::string>& reason,
                                const std::vector<ManifestReference>& parts,
                                const std::vector<std::vector<std::uint8_t>>& intermediates) {
  const std::string object = build_signature_object(signing_time, reason, parts);
  // This start tag lies outside both digested texts, so its attribute order need not be canonical.
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><Signature Id=\"idSignature\" xmlns=\"";
  out += kDsigNamespace;
  out += "\">";
  // Hashing the very text appended below keeps the digest and the embedded Object in step.
  out += build_signed_info(base64_encode(sha256(object)));
  out += "<SignatureValue>";
  base64_append(signature, out);
  out += "</SignatureValue><KeyInfo><X509Data><X509Certificate>";
  base64_append(certificate_der, out);
  // The signer's element is still open here: each turn closes the previous certificate and opens
  // the next, and the line after the loop closes the last.
  for (const auto& intermediate : intermediates) {
    out += "</X509Certificate><X509Certificate>";
    base64_append(intermediate, out);
  }
  out += "</X509Certificate></X509Data></KeyInfo>";
  out += object;
  out += "</Signature>";
  return out;
}

}  // namespace tavro::sign
