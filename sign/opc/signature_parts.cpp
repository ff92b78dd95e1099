/*
 * Names and writes the parts that tie one signature into a package, and edits the two
 * package-level texts that must know of them. make_signature_parts builds a chain of
 * relationships: the package points to the origin, the origin to the signature and the signature
 * to the certificate. Its origin_relationship is then what add_origin_relationship puts into the
 * package relationships, while add_signature_content_types works on the content types alone.
 * Everything here is text handling; no package is read or written.
 */
#include "sign/opc/signature_parts.hpp"

#include <array>

#include <openssl/rand.h>

#include "core/support/hex_text.hpp"
#include "sign/opc/opc_names.hpp"
#include "sign/sha256.hpp"

namespace tavro::sign {
namespace {

constexpr std::string_view kSignatureFolder = "package/services/digital-signature/xml-signature";
constexpr std::string_view kCertificateFolder = "package/services/digital-signature/certificate";
constexpr std::string_view kOriginRelsPart = "package/services/digital-signature/_rels/origin.psdsor.rels";

struct SignatureContentType {
  std::string_view extension;
  std::string_view content_type;
};
constexpr std::array<SignatureContentType, 3> kSignatureContentTypes = {{
    {"psdsor", "application/vnd.openxmlformats-package.digital-signature-origin"},
    {"psdsxs", "application/vnd.openxmlformats-package.digital-signature-xmlsignature+xml"},
    {"cer", "application/vnd.openxmlformats-package.digital-signature-certificate"},
}};

std::string random_uuid_hex() {
  std::array<std::uint8_t, 16> bytes{};
  RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
  // The masks replace the high bits and keep the random rest: 0xab in byte 6 becomes 0x4b, and
  // 0xff in byte 8 becomes 0xbf.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return hex_text(bytes, HexCase::Lower);
}

// The arguments are inserted without XML escaping, so they must already be valid attribute text;
// the callers below pass constants and hexadecimal names.
std::string relationship(std::string_view type, std::string_view target, std::string_view id) {
  std::string out = "<Relationship Type=\"";
  out += type;
  out += "\" Target=\"";
  out += target;
  out += "\" Id=\"";
  out += id;
  out += "\"/>";
  return out;
}

std::string relationships_text(const std::string& relationship) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships xmlns=\"" + std::string(kRelationshipsNamespace) +
         "\">" + relationship + "</Relationships>";
}

}  // namespace

SignatureParts make_signature_parts(std::span<const std::uint8_t> certificate_der) {
  SignatureParts parts;
  parts.signature_id = random_uuid_hex();
  // The three Ids share these eight digits. Their letter prefixes matter too, since an XML ID may
  // not start with a digit: 3f2a91c0 becomes Rsig3f2a91c0.
  const std::string short_id = parts.signature_id.substr(0, 8);
  const Sha256Digest digest = sha256(certificate_der);
  // Eight digest bytes give a name of 16 upper-case digits.
  const std::string certificate_key = hex_text(std::span(digest).first(8), HexCase::Upper);
  parts.origin_rels_part = std::string(kOriginRelsPart);
  parts.signature_part = std::string(kSignatureFolder) + "/" + parts.signature_id + ".psdsxs";
  // OPC finds the relationships of a part by name: _rels beside the part, then the part's file
  // name with .rels added.
  parts.signature_rels_part = std::string(kSignatureFolder) + "/_rels/" + parts.signature_id + ".psdsxs.rels";
  parts.certificate_part = std::string(kCertificateFolder) + "/" + certificate_key + ".cer";
  // Entry names have no leading slash, but a target needs one to be resolved from the package root
  // and not from the origin's folder.
  parts.origin_rels_text =
      relationships_text(relationship(kSignatureRelationship, "/" + parts.signature_part, "Rsig" + short_id));
  parts.signature_rels_text =
      relationships_text(relationship(kCertificateRelationship, "/" + parts.certificate_part, "Rcert" + short_id));
  parts.origin_relationship = relationship(kOriginRelationship, "/" + std::string(kOriginPart), "Rdsig" + short_id);
  return parts;
}

std::string add_origin_relationship(std::string rels_text, std::string_view origin_relationship) {
  if (rels_text.find("digital-signature/origin") != std::string::npos) return rels_text;
  constexpr std::string_view kClose = "</Relationships>";
  std::string out;
  std::size_t at = 0;
  // Each turn copies the text up to a closing tag, adds the element and the tag, and goes on after
  // it; a text without the tag comes out unchanged.
  for (std::size_t found; (found = rels_text.find(kClose, at)) != std::string::npos; at = found + kClose.size()) {
    out.append(rels_text, at, found - at);
    out += origin_relationship;
    out += kClose;
  }
  out.append(rels_text, at);
  return out;
}

std::string add_signature_content_types(std::string text, const ContentTypes& types) {
  std::string lines;
  for (const auto& entry : kSignatureContentTypes) {
    // A second Default for the same extension would make the content types invalid, so types must
    // describe this same text.
    if (types.has_default(entry.extension)) continue;
    lines += "  <Default Extension=\"";
    lines += entry.extension;
    lines += "\" ContentType=\"";
    lines += entry.content_type;
    lines += "\"/>\n";
  }
  const std::size_t close = text.rfind("</Types>");
  if (close != std::string::npos) text.insert(close, lines);
  return text;
}

}  // namespace tavro::sign
