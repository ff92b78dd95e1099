#pragma once

#include <cstdint>
#include <span>

#include "sign/sha256.hpp"

namespace tavro::sign {

// True when the signature is RSA PKCS#1 v1.5 over the digest's SHA-256 DigestInfo under the
// certificate's key: what a card or the mobile-key service returns is checked before it is embedded.
bool signature_matches_certificate(std::span<const std::uint8_t> certificate_der, const Sha256Digest& digest,
                                   std::span<const std::uint8_t> signature);

}  // namespace tavro::sign
