#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::sign {

// The distinct relationship types of a relationships part in order of first appearance, leaving out the
// digital-signature types; absent when the text is not a relationships document.
std::optional<std::vector<std::string>> signable_relationship_types(std::string_view rels_text);

// What a Relationships transform keeps: relationships with one of these ids or of one of these types.
struct RelationshipSelection {
  std::vector<std::string> source_ids;
  std::vector<std::string> source_types;
};

// The OPC Relationships transform, then Canonical XML 1.0: the bytes that a relationships part's Manifest
// digest covers. Absent when the text is not a relationships document.
std::optional<std::string> transformed_relationships(std::string_view rels_text, const RelationshipSelection& selection);


}  // namespace tavro::sign
