#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/support/result.hpp"
#include "sign/sha256.hpp"
#include "sign/sign_error.hpp"
#include "sign/xmldsig/manifest_reference.hpp"

namespace tavro::sign {

// Signs the SignedInfo digest: RSA PKCS#1 v1.5 over its SHA-256 DigestInfo, without hashing it again.
using DigestSigner = std::function<Result<std::vector<std::uint8_t>, SignError>(const Sha256Digest&)>;

struct PackageSigning {
  std::filesystem::path package;  // the unsigned DWFx package
  std::filesystem::path output;   // where the signed package goes; may be the package itself
  std::string signing_time;
  std::optional<std::string> reason;
  std::vector<std::uint8_t> certificate_der;  // the signer's certificate, embedded in the package
  std::vector<std::vector<std::uint8_t>> intermediates = {};  // of its chain, embedded after it
};

// The package's parts and the SignedInfo digest a signer signs for that signing time and reason.
struct PreparedSignature {
  std::vector<ManifestReference> parts;
  Sha256Digest signed_info_digest;
};
Result<PreparedSignature, SignError> prepare_signature(const std::filesystem::path& package,
                                                       const std::string& signing_time,
                                                       const std::optional<std::string>& reason);

// Builds the signature document over the prepared parts and embeds it, writing the output only once it
// is complete.
Result<Unit, SignError> embed_prepared_signature(const PackageSigning& signing,
                                                 const std::vector<ManifestReference>& parts,
                                                 std::span<const std::uint8_t> signature);

// Lists the package's parts, has their signature made and embeds it, writing the output only once it is
// complete.
Result<Unit, SignError> sign_package(const PackageSigning& signing, const DigestSigner& signer);

}  // namespace tavro::sign
