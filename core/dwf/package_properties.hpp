#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/document.hpp"

namespace tavro::dwf {

using PropertyMap = std::map<std::string, std::string>;

// The document metadata of a package's properties: every pair, with "title", "author", "description",
// "creationDate" and "sourceProductVendor" also picked out.
DocumentMetadata read_dwf_properties(const PropertyMap& properties);

// The paper unit named by a section's "units" text ("mm", "inches", ...), trimmed and ASCII case-blind.
std::optional<PaperUnit> paper_unit_from_text(std::string_view text);

// Sets the sheet's paper unit and plot scale from a section's properties where they give usable ones.
void apply_section_properties(const PropertyMap& properties, Page& sheet);

}  // namespace tavro::dwf
