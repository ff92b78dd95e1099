#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sign/verify/package_part_source.hpp"
#include "sign/verify/signature_verification.hpp"
#include "sign/verify/trust_anchors.hpp"

namespace tavro::sign {

// Checks one XML-DSig signature document of a package. Never fails: every problem is an outcome with a
// Portuguese reason. The package certificate is used only when the document carries none.
SignatureVerification verify_signature_xml(std::string_view document,
                                           const std::optional<std::vector<std::uint8_t>>& package_certificate,
                                           PackagePartSource& parts, const TrustAnchors& trust);

}  // namespace tavro::sign
