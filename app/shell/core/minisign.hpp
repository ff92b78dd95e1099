#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/support/result.hpp"

namespace tavro::shell {

// A minisign public key: its 8-byte id and the Ed25519 key.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads the base64 text of a minisign public-key file (comment line and key line).
Result<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view base64_file);

// Verifies data against the base64 text of a minisign signature file: the key id must match, the
// Ed25519 signature (of the data, or of its BLAKE2b-512 digest for prehashed signatures) and the global
// signature over the trusted comment must both hold. Answers the trusted comment.
Result<std::string, std::string> verify_minisign(const MinisignPublicKey& key, std::string_view base64_signature_file,
                                          std::span<const std::uint8_t> data);

}  // namespace tavro::shell
