/*
 * Turns a page request into the sheets to export. Of 5 pages, a request for 3, 9, 1, 3 gives 1, 3.
 */
#include "pdf/page_selection.hpp"

#include <algorithm>
#include <numeric>

namespace tavro::pdf {

Result<std::vector<std::size_t>, PdfExportError> select_pages(
    std::size_t page_count, const std::optional<std::vector<std::size_t>>& page_indices) {
  std::vector<std::size_t> selection;
  if (!page_indices || page_indices->empty()) {
    // Without pages this is an empty selection, not an error.
    selection.resize(page_count);
    std::iota(selection.begin(), selection.end(), std::size_t{0});
    return selection;
  }
  for (std::size_t index : *page_indices) {
    if (index < page_count) selection.push_back(index);
  }
  if (selection.empty()) return fail(PdfExportError::invalid_page_selection(*page_indices));
  std::sort(selection.begin(), selection.end());
  // unique removes only neighbouring repeats, so the sort must come first.
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  return selection;
}

}  // namespace tavro::pdf
