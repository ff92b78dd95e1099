#include "pdf/annotate.hpp"

#include <algorithm>

#include "pdf/annot/inject.hpp"
#include "pdf/page_selection.hpp"

namespace tavro::pdf {

std::vector<std::vector<PdfAnnotation>> annotations_by_page(const std::vector<std::size_t>& selection,
                                                            std::vector<PdfAnnotation> annotations) {
  std::vector<std::vector<PdfAnnotation>> groups(selection.size());
  for (PdfAnnotation& annotation : annotations) {
    const auto place = std::lower_bound(selection.begin(), selection.end(), annotation.page_index);
    if (place == selection.end() || *place != annotation.page_index) continue;
    groups[static_cast<std::size_t>(place - selection.begin())].push_back(std::move(annotation));
  }
  return groups;
}

Result<std::vector<std::uint8_t>, PdfExportError> annotate_pdf(
    const std::vector<Page>& pages, const std::optional<std::vector<std::size_t>>& page_indices,
    std::vector<std::uint8_t> pdf, std::vector<PdfAnnotation> annotations) {
  if (annotations.empty()) return pdf;
  auto selection = select_pages(pages.size(), page_indices);
  if (!selection) return fail(selection.error());
  std::vector<double> heights;
  for (const std::size_t sheet : *selection) heights.push_back(pages[sheet].height);
  return inject_annotations(std::move(pdf), heights, annotations_by_page(*selection, std::move(annotations)));
}

}  // namespace tavro::pdf
