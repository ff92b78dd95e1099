#pragma once

#include <string>
#include <vector>

#include "converter/package_archive.hpp"
#include "core/model/annotation_entry.hpp"

namespace tavro::converter {

// The annotations part's text: a JSON array indented by two spaces, absent optional fields left out,
// numbers that are not finite as null, no line feed after the closing bracket.
std::string annotations_json_text(const std::vector<AnnotationEntry>& annotations);
// Adds "Documents/1/annotations.json".
Result<Unit, std::string> write_annotations_json(PackageArchive& archive,
                                                 const std::vector<AnnotationEntry>& annotations);

}  // namespace tavro::converter
