#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro::app {

// The file stem of path, or "Extra" when the path has no file name.
std::string appended_sheet_prefix(std::string_view path);

// Appends pages at the end of target; a page whose name is already there becomes "[prefix] name".
void append_sheets(Document& target, std::vector<Page> pages, std::string_view prefix);

// "Erro ao fazer merge: " and the invalid-format message of detail.
std::string merge_failure_text(const std::string& detail);

// One new document made of the sources in order: pages prefixed "[k] " when there are several,
// annotations shifted to their new sheet indices; an annotation that would point past the merged
// sheets is left out. More than kMaxSheets sheets in all is a failure.
Result<Document, std::string> merge_sources(const std::vector<std::shared_ptr<const Document>>& sources);

}  // namespace tavro::app
