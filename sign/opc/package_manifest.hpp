#pragma once

#include <filesystem>
#include <vector>

#include "core/support/result.hpp"
#include "sign/opc/package_archive.hpp"
#include "sign/sign_error.hpp"
#include "sign/xmldsig/manifest_reference.hpp"

namespace tavro::sign {

// The parts a signature of the package covers, in archive order, with their digests: every entry but
// the content types, the digital-signature parts and folders. A part without a content type cannot be
// referenced, so it fails the listing rather than being left unsigned.
Result<std::vector<ManifestReference>, SignError> package_manifest(const std::filesystem::path& package);
Result<std::vector<ManifestReference>, SignError> package_manifest(PackageArchive& archive);

// Bounds on the XML parts read whole while listing or verifying; bigger ones are hostile.
inline constexpr std::uint64_t kMaxPackageXmlBytes = 16ull << 20;

}  // namespace tavro::sign
