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

// Sheet titles the descriptor parts give, by root name or title and by page_part_key.
std::map<std::string, std::string> read_descriptor_titles(PackageParts& parts);

// Section name -> title, from the first part whose name ends with manifest.xml.
std::map<std::string, std::string> read_manifest_titles(PackageParts& parts);

// Indexes of the parts whose lower-cased names end with ".fpage", in archive order.
std::vector<std::size_t> fixed_page_parts(const PackageParts& parts);

// The fixed pages in sheet order: first the ones the references name, in reference order, then the rest
// in archive order.
std::vector<std::size_t> order_pages(const PackageParts& parts, const std::vector<PageContentRef>& refs);

// The reference that describes the page part, when one does.
const PageContentRef* reference_for_page(const std::vector<PageContentRef>& refs, std::string_view page);

}  // namespace tavro::dwfx
