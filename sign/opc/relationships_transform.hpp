#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::sign {

// The distinct relationship types of a relationships part in order of first appearance, leaving out the
// digital-signature types; absent when the text is not a relationships document.
std::optional<std::vector<std::string>> signable_relationship_types(std::string_view rels_text);

// The OPC Relationships transform selecting by source type, then Canonical XML 1.0: the bytes that a
// relationships part's Manifest digest covers. Absent when the text is not a relationships document.
std::optional<std::string> transformed_relationships(std::string_view rels_text,
                                                     const std::vector<std::string>& source_types);

}  // namespace tavro::sign
