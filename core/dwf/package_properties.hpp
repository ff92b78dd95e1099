#pragma once

#include <map>
#include <string>

#include "core/model/document.hpp"

namespace tavro::dwf {

using PropertyMap = std::map<std::string, std::string>;

// The document metadata of a package's properties: every pair, with "title", "author", "description",
// "creationDate" and "sourceProductVendor" also picked out.
DocumentMetadata read_dwf_properties(const PropertyMap& properties);

// Sets the sheet's paper unit and plot scale from a section's properties where they give usable ones.
void apply_section_properties(const PropertyMap& properties, Page& sheet);

}  // namespace tavro::dwf
