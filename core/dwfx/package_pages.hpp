#pragma once

// Which parts are sheets, in which order, under which titles and at which reference size.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dwfx/package_parts.hpp"

namespace tavro::dwfx {

// One PageContent of the fixed document, in document order.
struct PageContentRef {
  std::string source;  // without "../"
  std::optional<double> width;
  std::optional<double> height;
};

// From the first part whose name ends with FixedDocument.fdoc; empty when there is none or it is not XML.
std::vector<PageContentRef> read_page_refs(PackageParts& parts);
// As XPS consumers read them: the fixed documents of the first FixedDocumentSequence part in
// DocumentReference order, each one's PageContent in order, sources resolved to part names.
std::vector<PageContentRef> read_sequence_page_refs(PackageParts& parts);

// Sheet titles the descriptor parts give, by root name or title and by page_part_key.
std::map<std::string, std::string> read_descriptor_titles(PackageParts& parts);

// Section name -> title, from the first part whose name ends with manifest.xml.
std::map<std::string, std::string> read_manifest_titles(PackageParts& parts);

// Indexes of the parts whose lower-cased names end with ".fpage", in archive order.
std::vector<std::size_t> fixed_page_parts(const PackageParts& parts);

}  // namespace tavro::dwfx
