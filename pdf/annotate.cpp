/*
 * Groups annotations by selected sheet, then writes each group and attaches the resulting
 * references to its page.
 */
#include "pdf/annotate.hpp"

#include <algorithm>

namespace tavro::pdf {

std::vector<std::vector<PdfAnnotation>> annotations_by_page(const std::vector<std::size_t>& selection,
                                                            std::vector<PdfAnnotation> annotations) {
  std::vector<std::vector<PdfAnnotation>> groups(selection.size());
  for (PdfAnnotation& annotation : annotations) {
    // Needs an ascending selection: in {2, 5, 9}, index 6 stops at 9, does not match and is
    // dropped.
    const auto place = std::lower_bound(selection.begin(), selection.end(), annotation.page_index);
    if (place == selection.end() || *place != annotation.page_index) continue;
    groups[static_cast<std::size_t>(place - selection.begin())].push_back(std::move(annotation));
  }
  return groups;
}

void PageAnnotations::write(std::size_t k, double height) {
  std::vector<PdfAnnotation>& group = groups_.at(k);
  if (group.empty()) return;
  builder_.set_annots(k, writer_.add(group, height, builder_.page_ref(k)));
  // Frees the group's memory; a second call for the same k then returns early and leaves the
  // page's Annots alone.
  group = {};
}

}  // namespace tavro::pdf
