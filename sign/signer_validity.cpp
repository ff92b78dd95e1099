/*
 * Compares a certificate's validity period with a moment in Unix seconds and gives either a
 * refusal with its reason or nothing. The variant without a moment reads the system clock and
 * hands over to the other.
 */
#include "sign/signer_validity.hpp"

#include <chrono>

#include "sign/utc_timestamp.hpp"
#include "sign/x509_support.hpp"

namespace tavro::sign {

std::optional<SignError> signer_validity_refusal(std::span<const std::uint8_t> der, std::int64_t now) {
  const ParsedCertificate parsed = parse_certificate_der(der);
  if (!parsed.certificate) return SignError::invalid_certificate(parsed.failure);
  const auto not_before = asn1_time_seconds(X509_get0_notBefore(parsed.certificate.get()));
  const auto not_after = asn1_time_seconds(X509_get0_notAfter(parsed.certificate.get()));
  if (!not_before || !not_after) return SignError::invalid_certificate("datas de validade ilegíveis");
  // Both ends of the period are included: when now equals notAfter the certificate still signs,
  // and one second later it is refused.
  if (now > *not_after)
    return SignError::invalid_certificate("certificado expirado em " + format_utc_timestamp(*not_after));
  if (now < *not_before)
    return SignError::invalid_certificate("certificado ainda não válido (válido a partir de " +
                                          format_utc_timestamp(*not_before) + ")");
  return std::nullopt;
}

std::optional<SignError> signer_validity_refusal_now(std::span<const std::uint8_t> der) {
  // Floored to whole seconds, because the validity dates are compared in that unit.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return signer_validity_refusal(der, now.time_since_epoch().count());
}

}  // namespace tavro::sign
