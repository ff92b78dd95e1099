#pragma once

#include <string>
#include <vector>

namespace tavro::sign {

// One package part that a signature's Manifest covers.
struct ManifestReference {
  std::string part_name;  // begins with "/"
  std::string content_type;
  std::string digest_base64;  // SHA-256, after the transforms for a relationships part
  // For a relationships part, the relationship types its Relationships transform selects.
  std::vector<std::string> relationship_types;
  bool operator==(const ManifestReference&) const = default;
};

}  // namespace tavro::sign
