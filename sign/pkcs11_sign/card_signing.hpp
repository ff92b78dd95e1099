#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sign/pkcs11_sign/card_access.hpp"
#include "sign/pkcs11_sign/certificate_summary.hpp"
#include "sign/sha256.hpp"

namespace tavro::sign {

// The slots that hold a card; no reader counts as none, a missing middleware is MiddlewareNotFound.
Result<std::size_t, SignError> count_card_slots(const CardSettings& settings);

// The certificates of the card in the first slot, read without logging in, in the card's order except
// that the certificate of the signing key, when the key can be seen without a login, comes first.
Result<std::vector<CertSummary>, SignError> list_card_certificates(const CardSettings& settings);

struct CardSignature {
  std::vector<std::uint8_t> value;
  std::vector<std::uint8_t> certificate_der;  // the chosen certificate, which verifies value
  std::vector<std::vector<std::uint8_t>> intermediates;  // its chain's intermediates found on the card
};

// Signs the digest's DigestInfo with the key of the certificate whose decimal serial is given, which must
// be in its validity period before the PIN is used (unset: the card's signing key and its certificate,
// judged after the login and before signing). The PIN's copy is zeroed right after the login. The
// signature is checked against the certificate before it is answered.
Result<CardSignature, SignError> sign_digest_with_card(const CardSettings& settings, const std::string& pin,
                                                       const Sha256Digest& digest,
                                                       const std::optional<std::string>& certificate_serial = {});

}  // namespace tavro::sign
