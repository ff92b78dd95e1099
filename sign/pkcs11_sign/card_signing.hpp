#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sign/pkcs11_sign/card_access.hpp"
#include "sign/pkcs11_sign/certificate_summary.hpp"
#include "sign/sha256.hpp"

namespace tavro::sign {

// The slots that hold a card; no middleware or no reader count as none.
Result<std::size_t, SignError> count_card_slots(const CardSettings& settings);

// The certificates of the card in the first slot, read without logging in, in the card's order except
// that the certificate of the signing key, when the key can be seen without a login, comes first.
Result<std::vector<CertSummary>, SignError> list_card_certificates(const CardSettings& settings);

struct CardSignature {
  std::vector<std::uint8_t> value;
  std::vector<std::uint8_t> certificate_der;  // the signing key's certificate, which verifies value
};

// Logs in with the PIN (its copy is zeroed right after) and signs the digest's DigestInfo with the
// card's signing key. The signature is checked against the key's certificate before it is answered.
Result<CardSignature, SignError> sign_digest_with_card(const CardSettings& settings, const std::string& pin,
                                                       const Sha256Digest& digest);

}  // namespace tavro::sign
