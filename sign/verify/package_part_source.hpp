#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sign/digest.hpp"

namespace tavro::sign {

// The package parts a signature's Manifest refers to, by part name (beginning with "/").
class PackagePartSource {
 public:
  virtual ~PackagePartSource() = default;
  // The whole content of a part that is read as XML (bounded), or nothing when missing or unreadable.
  virtual std::optional<std::vector<std::uint8_t>> read(std::string_view part_name) = 0;
  // The digest of a part's content, streamed, or nothing when missing or unreadable.
  virtual std::optional<std::vector<std::uint8_t>> digest(std::string_view part_name, DigestAlgorithm algorithm) = 0;
  // The part's content type by the package's content types, or nothing.
  virtual std::optional<std::string> content_type(std::string_view part_name) = 0;
  // The names of the parts a package signature must cover: every part but the content types and the
  // digital-signature parts (origin, signatures, their relationships, certificates).
  virtual std::vector<std::string> parts_to_cover() = 0;
};

}  // namespace tavro::sign
