#pragma once

#include <optional>
#include <string>

#include <libxml/tree.h>

#include "sign/verify/package_part_source.hpp"

namespace tavro::sign {

// Checks each Reference of a Manifest against the package part it names, by the OPC rules (part name
// before "?", Relationships transform, C14N). The reason of the first failure, or nothing when all match.
std::optional<std::string> manifest_failure(const xmlNode* manifest, PackagePartSource& parts);

// The digest algorithm of a DigestMethod identifier, nothing for an unknown one.
std::optional<DigestAlgorithm> digest_algorithm_of(const std::string& method);

}  // namespace tavro::sign
