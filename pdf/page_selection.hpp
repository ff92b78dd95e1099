#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/support/result.hpp"
#include "pdf/export_error.hpp"

namespace tavro::pdf {

// The sheets to export, ascending and without repeats: every sheet when the request is absent or
// empty, otherwise the requested indices below page_count. A request of which none survives fails
// with InvalidPageSelection carrying the request as given.
Result<std::vector<std::size_t>, PdfExportError> select_pages(
    std::size_t page_count, const std::optional<std::vector<std::size_t>>& page_indices);

}  // namespace tavro::pdf
