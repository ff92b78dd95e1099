#pragma once

#include <optional>
#include <set>
#include <string>

#include <libxml/tree.h>

#include "sign/verify/package_part_source.hpp"

namespace tavro::sign {

// Checks each Reference of a Manifest against the package part it names, by the OPC rules (part name
// before "?", content type in its ContentType query, Relationships transform, C14N). The reason of the
// first failure, or nothing when all match. The part names are added to covered in ASCII lower case;
// a part named twice, in this Manifest or one checked before, fails.
std::optional<std::string> manifest_failure(const xmlNode* manifest, PackagePartSource& parts,
                                            std::set<std::string>& covered);

// The digest algorithm of a DigestMethod identifier, nothing for an unknown one.
std::optional<DigestAlgorithm> digest_algorithm_of(const std::string& method);

}  // namespace tavro::sign
