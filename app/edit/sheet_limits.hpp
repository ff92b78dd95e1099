#pragma once

#include <cstddef>
#include <string_view>

#include "core/model/document.hpp"

namespace tavro::app {

// Bounds that keep one call from costing far more than its own size: a sheet name, the documents one
// merge may list, and the sheets a merge or an append may leave in a document.
inline constexpr std::size_t kMaxSheetNameCharacters = 1024;
inline constexpr std::size_t kMaxMergedDocuments = 100;
inline constexpr std::size_t kMaxSheets = 10000;

bool is_sheet_name_too_long(std::string_view name);

// Cuts every sheet name read from a file to its first kMaxSheetNameCharacters characters.
void shorten_long_sheet_names(Document& document);

}  // namespace tavro::app
