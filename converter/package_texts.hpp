#pragma once

#include <string>
#include <vector>

#include "converter/package_archive.hpp"
#include "converter/page_resource_map.hpp"
#include "core/model/document.hpp"

namespace tavro::converter {

// "[Content_Types].xml": the fixed Default entries, then those the image and font parts and the
// annotations part need.
std::string content_types_xml(const std::vector<PageResourceMap>& pages, bool has_annotations);
// "_rels/.rels", the package's start part.
std::string root_relationships_xml();
std::string fixed_document_sequence_xml();
std::string sequence_relationships_xml();
std::string fixed_document_xml(const std::vector<Page>& pages);
std::string fixed_document_relationships_xml(std::size_t page_count);
// The sheets' names by page number.
std::string manifest_xml(const std::vector<Page>& pages);

Result<Unit, std::string> write_fixed_document(PackageArchive& archive, const std::vector<Page>& pages);
Result<Unit, std::string> write_fixed_document_rels(PackageArchive& archive, std::size_t page_count);
Result<Unit, std::string> write_dwfx_manifest(PackageArchive& archive, const std::vector<Page>& pages);

}  // namespace tavro::converter
