/*
 * Turns a DER certificate into the text fields of a CertSummary. summarize_certificate parses the
 * input once, then passes the parsed certificate to small helpers for names, serial, validity
 * dates and key usage. Only a failed parse makes the summary fail; a name that cannot be decoded
 * becomes a marker text inside it. name_text can also be used alone on any X509_NAME.
 */
#include "sign/pkcs11_sign/certificate_summary.hpp"

#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include "core/support/base64.hpp"
#include "core/support/hex_text.hpp"
#include "core/support/utf.hpp"
#include "sign/utc_timestamp.hpp"
#include "sign/x509_support.hpp"

namespace tavro::sign {
namespace {

constexpr std::string_view kInvalidName = "<X509Error: Invalid X.509 name>";

// Picks the label before "=": a fixed short form for common attributes, otherwise OpenSSL's name,
// and the dotted number for an object OpenSSL does not know.
std::string attribute_name(const ASN1_OBJECT* object) {
  switch (OBJ_obj2nid(object)) {
    case NID_commonName: return "CN";
    case NID_countryName: return "C";
    case NID_localityName: return "L";
    case NID_stateOrProvinceName: return "ST";
    case NID_organizationName: return "O";
    case NID_organizationalUnitName: return "OU";
    case NID_domainComponent: return "DC";
    case NID_pkcs9_emailAddress: return "Email";
    case NID_undef: break;
    default: {
      // The registry's attribute names are OpenSSL's long names (givenName, surname, serialNumber).
      const std::string long_name = OBJ_nid2ln(OBJ_obj2nid(object));
      // A long name with a space would blur the "name=value" form, so the short name replaces it.
      if (long_name.find(' ') == std::string::npos) return long_name;
      return OBJ_nid2sn(OBJ_obj2nid(object));
    }
  }
  char dotted[128];
  OBJ_obj2txt(dotted, sizeof dotted, object, 1);
  return dotted;
}

bool is_text_type(int type) {
  switch (type) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_GENERALSTRING:
    case V_ASN1_GRAPHICSTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_VIDEOTEXSTRING:
    case V_ASN1_OBJECT_DESCRIPTOR: return true;
    default: return false;
  }
}

// Decodes by the ASN.1 tag: text types must hold valid UTF-8, BMPString is read as big-endian
// UTF-16, and other types, UniversalString among them, are shown as hex. No value means that
// decoding failed, which makes name_text give up the whole name.
std::optional<std::string> name_value(const ASN1_STRING* value) {
  const std::span<const std::uint8_t> bytes(ASN1_STRING_get0_data(value),
                                            static_cast<std::size_t>(ASN1_STRING_length(value)));
  const int type = ASN1_STRING_type(value);
  if (is_text_type(type)) {
    std::string text(bytes.begin(), bytes.end());
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
  }
  if (type == V_ASN1_BMPSTRING) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    return utf16be_to_utf8(bytes);
  }
  return hex_text(bytes, HexCase::Upper);
}

// Reads the octets as one unsigned big-endian number, so 01 00 gives "256". No octets, or a failed
// allocation, gives "0".
std::string decimal_serial(const X509* certificate) {
  const std::vector<std::uint8_t> octets = serial_octets(certificate);
  BIGNUM* number = BN_bin2bn(octets.data(), static_cast<int>(octets.size()), nullptr);
  char* decimal = number ? BN_bn2dec(number) : nullptr;
  std::string text = decimal ? decimal : "0";
  OPENSSL_free(decimal);
  BN_free(number);
  return text;
}

// False also covers a missing, repeated or undecodable key usage, so true needs exactly one
// readable extension with the bit set.
bool marked_non_repudiation(const X509* certificate) {
  int found = -1;
  for (int i = 0; i < X509_get_ext_count(certificate); ++i) {
    if (OBJ_obj2nid(X509_EXTENSION_get_object(X509_get_ext(certificate, i))) != NID_key_usage) continue;
    if (found >= 0) return false;  // two key usages contradict each other
    found = i;
  }
  if (found < 0) return false;
  auto* usage = static_cast<ASN1_BIT_STRING*>(X509V3_EXT_d2i(X509_get_ext(certificate, found)));
  if (!usage) return false;
  // Bits count from the top of the first byte: bit 1 is mask 0x40, so 0xC0 has it and 0x80 does
  // not.
  const bool set = ASN1_BIT_STRING_get_bit(usage, 1) != 0;
  ASN1_BIT_STRING_free(usage);
  return set;
}

std::string validity_text(const ASN1_TIME* time) {
  return format_utc_timestamp(asn1_time_seconds(time).value_or(0));
}

}  // namespace

std::string name_text(const X509_NAME* name) {
  std::string out;
  int previous_set = -1;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const auto value = name_value(X509_NAME_ENTRY_get_data(entry));
    if (!value) return std::string(kInvalidName);
    const int set = X509_NAME_ENTRY_set(entry);
    // Entries of one multi-valued relative name share a set number: sets 0, 1, 1 give "C=PT, O=X +
    // OU=Y".
    if (i > 0) out += set == previous_set ? " + " : ", ";
    previous_set = set;
    out += attribute_name(X509_NAME_ENTRY_get_object(entry));
    out += '=';
    out += *value;
  }
  return out;
}

Result<CertSummary, SignError> summarize_certificate(std::span<const std::uint8_t> der,
                                                     const std::string& default_name) {
  const ParsedCertificate parsed = parse_certificate_der(der);
  if (!parsed.certificate) return fail(SignError::invalid_certificate(parsed.failure));
  // A borrowed pointer: parsed owns the certificate and must outlive each use below.
  const X509* certificate = parsed.certificate.get();
  CertSummary summary;
  summary.subject = name_text(X509_get_subject_name(certificate));
  summary.issuer = name_text(X509_get_issuer_name(certificate));
  summary.serial = decimal_serial(certificate);
  summary.not_before = validity_text(X509_get0_notBefore(certificate));
  summary.not_after = validity_text(X509_get0_notAfter(certificate));
  summary.der_base64 = base64_encode(der);
  summary.non_repudiation = marked_non_repudiation(certificate);
  summary.common_name = name_entry(X509_get_subject_name(certificate), NID_commonName).value_or(default_name);
  summary.organization = name_entry(X509_get_subject_name(certificate), NID_organizationName);
  return summary;
}

}  // namespace tavro::sign
