#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sign/sha256.hpp"
#include "sign/xmldsig/manifest_reference.hpp"

namespace tavro::sign {

// Every text below is one line already in Canonical XML form, so it is digested exactly as written and
// standard XML-DSig verifiers find the same digests.

struct ObjectDigest {
  std::string digest_base64;
  Sha256Digest digest;
};

// The package Object: the Manifest of the signed parts (when there are any) and the signature
// properties (signing time, and the reason when there is one, an empty reason included).
std::string build_signature_object(const std::string& signing_time, const std::optional<std::string>& reason,
                                   const std::vector<ManifestReference>& parts);
ObjectDigest object_digest(const std::string& signing_time, const std::optional<std::string>& reason,
                           const std::vector<ManifestReference>& parts);

// The SignedInfo whose single Reference carries the Object's digest.
std::string build_signed_info(const std::string& object_digest_base64);
// The value a signer signs (RSA PKCS#1 v1.5 over its DigestInfo, without hashing it again).
Sha256Digest signed_info_digest(const std::string& object_digest_base64);

// The DER DigestInfo of a SHA-256 digest: 19 bytes of prefix and the digest.
std::vector<std::uint8_t> digest_info_sha256(std::span<const std::uint8_t, 32> digest);

// The whole signature document. The time, reason and parts must be those given to object_digest. The
// signer's certificate is the first X509Certificate, the intermediates of its chain follow in order.
std::string build_signature_xml(std::span<const std::uint8_t> certificate_der, std::span<const std::uint8_t> signature,
                                const std::string& signing_time, const std::optional<std::string>& reason,
                                const std::vector<ManifestReference>& parts,
                                const std::vector<std::vector<std::uint8_t>>& intermediates = {});

}  // namespace tavro::sign
