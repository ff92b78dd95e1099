#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatch/annotation_info.hpp"
#include "core/model/document.hpp"
#include "core/support/json.hpp"

namespace tavro::app {

// The front-end's summary of a stored document.
struct DocumentInfo {
  std::string id;
  std::size_t page_count = 0;
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> description;
  std::optional<std::string> source_path;  // only in the answer of open_file
  std::optional<std::string> warning;      // note on formats of limited support
  std::vector<AnnotationInfo> annotations;
};

// The summary of document stored under id, without source path or warning.
DocumentInfo describe_document(const std::string& id, const Document& document);

// The note for formats of limited support (PDF documents and legacy WHIP! DWF files), followed by one
// for a document whose reader left content out.
std::optional<std::string> document_warning(const Document& document);

// Keys in record order; absent texts null, absent source_path and warning left out.
OrderedJson document_info_to_json(const DocumentInfo& info);

}  // namespace tavro::app
