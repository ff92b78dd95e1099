/*
 * Loads the PDF, adds the annotations page by page and writes the whole file anew. One
 * AnnotationWriter serves all pages, and its new objects reach the output only through the final
 * write.
 */
#include "pdf/annot/inject.hpp"

#include "pdf/annot/annotation_writer.hpp"
#include "pdf/annot/loaded_pdf.hpp"

namespace tavro::pdf {

Result<std::vector<std::uint8_t>, PdfExportError> inject_annotations(
    std::vector<std::uint8_t> pdf, const std::vector<double>& heights,
    const std::vector<std::vector<PdfAnnotation>>& groups) {
  bool any = false;
  for (const auto& group : groups) any = any || !group.empty();
  if (!any) return pdf;

  auto loaded = LoadedPdf::load(std::move(pdf));
  if (!loaded) return fail(PdfExportError::annotations("leitura do PDF: " + loaded.error()));
  LoadedPdf& file = *loaded;
  // Must come before the first added object, since reading the pages can still change the number
  // from which new objects are counted.
  const std::vector<PdfRef> pages = file.pages();
  AnnotationWriter writer(file);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    // Pages, groups and heights may differ in count; a page lacking either counterpart is kept
    // without additions.
    if (k >= groups.size() || groups[k].empty() || k >= heights.size()) continue;
    const std::vector<PdfRef> added = writer.add(groups[k], heights[k], pages[k]);
    if (!added.empty()) file.append_annots(pages[k], added);
  }
  auto written = file.write();
  if (!written) return fail(PdfExportError::annotations("escrita do PDF: " + written.error()));
  return std::move(written).value();
}

}  // namespace tavro::pdf
