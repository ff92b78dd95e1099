#pragma once

#include <cstddef>

#include "core/model/sheet_name_limit.hpp"

namespace tavro::app {

// Bounds that keep one call from costing far more than its own size: the documents one merge may list,
// and the sheets a merge or an append may leave in a document.
inline constexpr std::size_t kMaxMergedDocuments = 100;
inline constexpr std::size_t kMaxSheets = 10000;

}  // namespace tavro::app
