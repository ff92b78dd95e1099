#pragma once

// Reads a fixed page's content while its part is inflated, so that a page larger than the budget
// takes is neither inflated nor checked past the piece where the budget is spent.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/dwfx/package_parts.hpp"
#include "core/dwfx/xaml_resources.hpp"
#include "core/model/content_budget.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro::dwfx {

struct StreamedPage {
  // The content was read into the page, as far as the budget takes it.
  bool read = false;
  // Otherwise the page is read whole, with the page and the budget left as they were: from the part's
  // bytes (or why they could not be read) when it was inflated to its end, else from the part read again.
  std::optional<Result<std::vector<std::uint8_t>, CoreError>> whole;
};

// A UTF-8 page whose root content is cut into more than one piece (cut_root_content) is read piece by
// piece as the part is inflated. A page that is not, or a piece that is not UTF-8 or does not parse,
// leaves the page to be read whole, which tells how it fails.
StreamedPage read_page_as_inflated(PackageParts& parts, std::size_t index, const ExternalDictionaries& external,
                                   ContentBudget& budget, Page& page);

}  // namespace tavro::dwfx
