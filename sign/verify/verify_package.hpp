#pragma once

#include <filesystem>
#include <vector>

#include "core/support/result.hpp"
#include "sign/sign_error.hpp"
#include "sign/verify/signature_verification.hpp"
#include "sign/verify/trust_anchors.hpp"

namespace tavro::sign {

// Every signature part of the package, in central-directory order, each with its outcome; a part that
// cannot be read gets an Indeterminate outcome of its own. Fails only when the file cannot be opened
// (Io) or is not a zip archive (Zip).
Result<std::vector<SignatureVerification>, SignError> verify_package_signatures(const std::filesystem::path& path,
                                                                               const TrustAnchors& trust);

// Bounds on what one signature part may hold: a signature document carries a few certificates.
inline constexpr std::uint64_t kMaxSignaturePartBytes = 16ull << 20;

}  // namespace tavro::sign
