/*
 * Fills the certificate fields of a SignatureVerification from an X.509 certificate read through
 * OpenSSL. certificate_details clears those fields first, so that nothing from an earlier
 * certificate remains, and then sets names, validity, version, serial and algorithms, leaving the
 * key to public_key_details. A name, date, version or key size that cannot be read leaves its
 * field unset instead of raising an error. Key sizes are worked out from the encoded key bytes
 * alone.
 */
#include "sign/verify/certificate_details.hpp"

#include <openssl/objects.h>

#include "core/support/hex_text.hpp"
#include "core/support/utf.hpp"
#include "sign/utc_timestamp.hpp"
#include "sign/x509_support.hpp"

namespace tavro::sign {
namespace {

// Ties a signature algorithm's dotted identifier to its display label and to the hash it uses.
struct SignatureLabel {
  std::string_view oid, label, hash;
};
constexpr SignatureLabel kSignatureLabels[] = {
    {"1.2.840.113549.1.1.5", "sha1RSA", "sha1"},       {"1.2.840.113549.1.1.11", "sha256RSA", "sha256"},
    {"1.2.840.113549.1.1.12", "sha384RSA", "sha384"},  {"1.2.840.113549.1.1.13", "sha512RSA", "sha512"},
    {"1.2.840.10045.4.3.2", "sha256ECDSA", "sha256"},  {"1.2.840.10045.4.3.3", "sha384ECDSA", "sha384"},
    {"1.2.840.10045.4.3.4", "sha512ECDSA", "sha512"},
};

std::string dotted(const ASN1_OBJECT* object) {
  // The final 1 asks for the numeric form even when OpenSSL knows a name; the comparisons with
  // identifiers in this file depend on it.
  char text[128];
  OBJ_obj2txt(text, sizeof text, object, 1);
  return text;
}

// The first attribute of that type when it is a plain string type holding valid UTF-8.
std::optional<std::string> plain_attribute(const X509_NAME* name, int nid) {
  // Searching from -1 includes the first entry. Later attributes of the same type are not tried
  // here, even when this one is rejected.
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return std::nullopt;
  const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  const int type = ASN1_STRING_type(value);
  if (type != V_ASN1_UTF8STRING && type != V_ASN1_NUMERICSTRING && type != V_ASN1_PRINTABLESTRING &&
      type != V_ASN1_IA5STRING)
    return std::nullopt;
  std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                   static_cast<std::size_t>(ASN1_STRING_length(value)));
  // The declared string type does not guarantee the bytes, so they are checked as well.
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

// The first attribute of that type that holds text, converted to UTF-8 from whatever string type it has.
std::optional<std::string> converted_attribute(const X509_NAME* name, int nid) {
  // Passing the previous index continues the search just after it.
  for (int index = X509_NAME_get_index_by_NID(name, nid, -1); index >= 0;
       index = X509_NAME_get_index_by_NID(name, nid, index)) {
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0) continue;
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    // OpenSSL allocated the buffer, so it is released here once text holds a copy.
    OPENSSL_free(utf8);
    const auto first = text.find_first_not_of(" \t");
    // An attribute of nothing but blanks counts as absent, and the next one is tried.
    if (first == std::string::npos) continue;
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  }
  return std::nullopt;
}

std::optional<std::string> name_field(const X509_NAME* name, int nid) {
  // A plain value is returned with its blanks untouched; trimming happens only on the fallback
  // path.
  if (auto plain = plain_attribute(name, nid)) return plain;
  return converted_attribute(name, nid);
}

// DER length at data[at]: short or long form with one to four bytes; advances at past it.
std::optional<std::size_t> der_length(std::span<const std::uint8_t> data, std::size_t& at) {
  // The bytes 82 01 0a announce two length bytes and give 266. The indefinite form 0x80 has a
  // count of zero and is refused. After a failure the position may already have moved.
  if (at >= data.size()) return std::nullopt;
  const std::uint8_t first = data[at++];
  if (first < 0x80) return first;
  const std::size_t count = first & 0x7f;
  if (count < 1 || count > 4 || at + count > data.size()) return std::nullopt;
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length = (length << 8) | data[at++];
  return length;
}

std::optional<std::uint32_t> rsa_modulus_bits(std::span<const std::uint8_t> key) {
  std::size_t at = 0;
  if (key.empty() || key[at++] != 0x30) return std::nullopt;
  const auto sequence = der_length(key, at);
  // At least two bytes are required so that the tag read below lies within the key.
  if (!sequence || *sequence < 2 || at + *sequence > key.size()) return std::nullopt;
  const std::size_t sequence_end = at + *sequence;
  if (key[at++] != 0x02) return std::nullopt;
  const auto integer = der_length(key, at);
  if (!integer || at + *integer > sequence_end) return std::nullopt;
  std::size_t start = at, end = at + *integer;
  while (start < end && key[start] == 0) ++start;
  // Leading zero octets only keep the integer positive and are not counted: a modulus of 257 bytes
  // with one zero in front gives 256 * 8 = 2048 bits.
  return static_cast<std::uint32_t>(8 * (end - start));
}

std::optional<std::uint32_t> ec_point_bits(std::span<const std::uint8_t> point) {
  if (point.empty()) return std::nullopt;
  const std::size_t n = point.size();
  // An uncompressed point is a marker byte and two coordinates, so 65 bytes give 64 * 4 = 256
  // bits. A compressed one has a single coordinate: 33 bytes give 32 * 8 = 256.
  if (point[0] == 4) return static_cast<std::uint32_t>(((n - 1) * 4) / 8 * 8);
  return static_cast<std::uint32_t>((n - 1) * 8);
}

void public_key_details(const X509* certificate, SignatureVerification& result) {
  X509_PUBKEY* public_key = X509_get_X509_PUBKEY(certificate);
  // These pointers will refer to memory inside the certificate, so they must not be freed or
  // outlive it.
  ASN1_OBJECT* algorithm = nullptr;
  const unsigned char* bits = nullptr;
  int length = 0;
  if (!public_key || X509_PUBKEY_get0_param(&algorithm, &bits, &length, nullptr, public_key) != 1) return;
  const std::string oid = dotted(algorithm);
  const std::span<const std::uint8_t> key(bits, static_cast<std::size_t>(length));
  if (oid == "1.2.840.113549.1.1.1") {
    result.public_key_algorithm = "RSA";
    result.public_key_bits = rsa_modulus_bits(key);
  } else if (oid == "1.2.840.10045.2.1") {
    result.public_key_algorithm = "ECDSA";
    result.public_key_bits = ec_point_bits(key);
  } else if (oid == "1.2.840.10040.4.1") {
    // No size is worked out for this type, so the field stays cleared.
    result.public_key_algorithm = "DSA";
  } else {
    result.public_key_algorithm = "Desconhecido";
  }
}

}  // namespace

void certificate_details(const X509* certificate, SignatureVerification& result) {
  result.signer_name = result.signer_organization = result.issuer_common_name = result.issuer_organization =
      result.cert_valid_from = result.cert_valid_until = result.cert_serial_hex = result.cert_signature_algorithm =
          result.cert_hash_algorithm = result.public_key_algorithm = std::nullopt;
  result.cert_version = std::nullopt;
  result.public_key_bits = std::nullopt;
  const X509_NAME* subject = X509_get_subject_name(certificate);
  const X509_NAME* issuer = X509_get_issuer_name(certificate);
  result.signer_name = name_field(subject, NID_commonName);
  result.signer_organization = name_field(subject, NID_organizationName);
  result.issuer_common_name = name_field(issuer, NID_commonName);
  result.issuer_organization = name_field(issuer, NID_organizationName);
  if (const auto from = asn1_time_seconds(X509_get0_notBefore(certificate)))
    result.cert_valid_from = format_utc_timestamp(*from);
  if (const auto until = asn1_time_seconds(X509_get0_notAfter(certificate)))
    result.cert_valid_until = format_utc_timestamp(*until);
  const long version = X509_get_version(certificate);
  // The encoded version counts from zero, so 2 is reported as version 3; other values leave the
  // field unset.
  if (version >= 0 && version <= 2) result.cert_version = static_cast<std::uint8_t>(version + 1);

  std::vector<std::uint8_t> serial = serial_octets(certificate);
  // Skips leading zero octets but keeps the last one: 00 10 01 becomes 1001, and a serial of zero
  // still shows one octet.
  std::size_t first = 0;
  while (first + 1 < serial.size() && serial[first] == 0) ++first;
  if (serial.empty()) serial = {0};
  result.cert_serial_hex = hex_text(std::span(serial).subspan(std::min(first, serial.size() - 1)), HexCase::Lower);

  const X509_ALGOR* signature_algorithm = nullptr;
  X509_get0_signature(nullptr, &signature_algorithm, certificate);
  const ASN1_OBJECT* algorithm_oid = nullptr;
  X509_ALGOR_get0(&algorithm_oid, nullptr, nullptr, signature_algorithm);
  const std::string oid = dotted(algorithm_oid);
  // The bare identifier stands in when the table has no entry; the hash then stays unset.
  result.cert_signature_algorithm = oid;
  for (const SignatureLabel& label : kSignatureLabels) {
    if (label.oid != oid) continue;
    result.cert_signature_algorithm = std::string(label.label);
    result.cert_hash_algorithm = std::string(label.hash);
  }
  public_key_details(certificate, result);
}

}  // namespace tavro::sign
