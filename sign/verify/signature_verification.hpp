#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavro::sign {

// The outcome of checking one signature.
struct VerificationStatus {
  enum class Kind { Valid, Invalid, Indeterminate };
  Kind kind = Kind::Indeterminate;
  std::string reason;  // empty for Valid

  static VerificationStatus valid() { return {Kind::Valid, {}}; }
  static VerificationStatus invalid(std::string reason) { return {Kind::Invalid, std::move(reason)}; }
  static VerificationStatus indeterminate(std::string reason) { return {Kind::Indeterminate, std::move(reason)}; }
  bool operator==(const VerificationStatus&) const = default;
};

// One signature's outcome with its partial results and what the signatures panel shows of it.
struct SignatureVerification {
  VerificationStatus status;
  std::string signature_id = "<sem-id>";
  std::string part_name;  // the signature part's name, "/" first
  std::optional<bool> signed_info_ok;
  std::optional<bool> object_digest_ok;
  std::optional<bool> cert_valid_at_signing;
  std::optional<std::string> signing_time;
  std::optional<std::string> algorithm;
  std::optional<std::string> signer_name;
  std::optional<std::string> signer_organization;
  std::optional<std::string> cert_valid_from;
  std::optional<std::string> cert_valid_until;
  bool legacy_algorithm = false;
  std::optional<std::uint8_t> cert_version;
  std::optional<std::string> cert_serial_hex;
  std::optional<std::string> cert_signature_algorithm;
  std::optional<std::string> cert_hash_algorithm;
  std::optional<std::string> issuer_common_name;
  std::optional<std::string> issuer_organization;
  std::optional<std::string> public_key_algorithm;
  std::optional<std::uint32_t> public_key_bits;
};

}  // namespace tavro::sign
