#pragma once

// What a DWFx package holds besides its sheets: properties, the signature parts it lists and the
// annotation part. None of these reads fails; what is missing or malformed gives empty values.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dwfx/package_parts.hpp"
#include "core/model/annotation_entry.hpp"
#include "core/model/document.hpp"

namespace tavro::dwfx {

DocumentMetadata read_package_properties(PackageParts& parts);
std::vector<PackageSignature> read_package_signatures(PackageParts& parts);
std::vector<AnnotationEntry> read_package_annotations(PackageParts& parts);

// Property name -> text of every Property element that has both; absent when the text is not XML.
std::optional<std::map<std::string, std::string>> parse_property_list(std::string_view text);

// One signature part's listing (method, signing time, certificate subject and validity); absent when
// the part is not XML.
std::optional<PackageSignature> read_signature_part(std::string_view part_text);

}  // namespace tavro::dwfx
