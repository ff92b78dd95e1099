#pragma once

// The parts of a signer's X.509 certificate that a package listing shows; nothing is verified.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <openssl/asn1.h>

namespace tavro::dwfx {

struct CertificateSummary {
  std::optional<std::string> signer_name;
  std::optional<std::string> organization;
  std::string valid_from;
  std::string valid_until;
};

// Absent when the bytes are not a DER X.509 certificate.
std::optional<CertificateSummary> read_certificate_summary(std::span<const std::uint8_t> der);

// UTC as 2031-05-04T09:07:00Z from 1970 on; earlier times in OpenSSL's own text form.
std::string format_cert_time(const ASN1_TIME* time);

// The value after the first key (ASCII case ignored) up to the next ',', trimmed; absent when empty.
std::optional<std::string> dn_value_after(std::string_view subject, std::string_view key);

}  // namespace tavro::dwfx
