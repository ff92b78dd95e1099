#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <openssl/x509.h>

namespace tavro::sign {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The first certificate in the DER bytes (trailing bytes ignored), or the parser's description of why not.
struct ParsedCertificate {
  X509Ptr certificate;
  std::string failure;
};
ParsedCertificate parse_certificate_der(std::span<const std::uint8_t> der);

// Seconds since 1970-01-01T00:00:00Z of a certificate time, offsets applied.
std::optional<std::int64_t> asn1_time_seconds(const ASN1_TIME* time);

// The content octets of the serial number as DER stores them, read as unsigned.
std::vector<std::uint8_t> serial_octets(const X509* certificate);

// The DER bytes of a certificate.
std::vector<std::uint8_t> certificate_der(const X509* certificate);

// The first value of the attribute (NID_commonName, NID_organizationName) in the name, as UTF-8; absent
// when the name has none or it cannot be decoded.
std::optional<std::string> name_entry(const X509_NAME* name, int nid);

}  // namespace tavro::sign
