#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <openssl/evp.h>

namespace tavro::sign {

// True when the RSA PKCS#1 v1.5 signature of the SHA-1 or SHA-256 digest verifies under the key.
bool rsa_verifies(EVP_PKEY* key, bool sha1, std::span<const std::uint8_t> digest,
                  std::span<const std::uint8_t> signature);

// True at the first candidate whose RSA PKCS#1 v1.5 signature over the SHA-1 or SHA-256 DigestInfo of
// its UTF-8 bytes verifies under the key.
bool rsa_verifies_any(const std::vector<std::string>& candidates, bool sha1, EVP_PKEY* key,
                      std::span<const std::uint8_t> signature);

// Why the key cannot check signatures here, or nothing when it is an RSA key within the accepted sizes.
std::optional<std::string> unsupported_rsa_key(EVP_PKEY* key);

}  // namespace tavro::sign
