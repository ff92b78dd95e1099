#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/zip/zip_archive.hpp"
#include "sign/opc/content_types.hpp"

namespace tavro::sign {

// What a package signature is checked against: which entries are the digital-signature parts, which
// signature parts the package's signature origin names, and the content types of the parts.
class PackageInventory {
 public:
  explicit PackageInventory(ZipArchive& archive);

  // Entry names (no leading "/") of the signature parts, in archive order.
  const std::vector<std::string>& signature_parts() const { return signature_parts_; }
  // The origin's relationships name this signature part.
  bool reached_from_origin(std::string_view signature_part) const;
  // Part names ("/" first) of every part but the content types, folders and digital-signature parts.
  std::vector<std::string> parts_to_cover() const;
  std::optional<std::string> content_type(std::string_view part_name) const;
  // The entry of a part name, ASCII case ignored.
  std::optional<std::size_t> entry_of(std::string_view part_name) const;
  // An entry whose name equals an earlier one's with ASCII case ignored: OPC takes both for one part.
  const std::optional<std::string>& equivalent_name() const { return equivalent_name_; }
  // The certificate part a signature part's relationships name, when there is one.
  std::optional<std::string> certificate_part_of(std::string_view signature_part) const;

 private:
  // Targets of the relationships of that type in a relationships entry, as entry names in lower case.
  std::vector<std::string> targets(std::string_view rels_entry, std::string_view source_folder,
                                   std::string_view type) const;

  ZipArchive& archive_;
  std::optional<ContentTypes> content_types_;
  std::vector<std::string> signature_parts_;
  std::set<std::string> reached_;    // lower case
  std::set<std::string> excluded_;   // lower case
  std::unordered_map<std::string, std::size_t> by_lower_name_;  // the first entry of each
  std::optional<std::string> equivalent_name_;
};

// A relationship target as an entry name: absolute from the package root, else from the folder of
// its source; "." and ".." segments resolved.
std::string resolved_target(std::string_view source_folder, std::string_view target);

}  // namespace tavro::sign
