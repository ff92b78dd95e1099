/*
 * Exports chosen sheets in two passes: the first checks them and creates their pages, the second
 * fills the pages one by one. A sheet that looks like one already drawn shares that page's
 * content; otherwise it is drawn with font and image caches common to the whole export.
 * Annotations follow each page's content, and saving the builder comes last. Any failure ends the
 * export with its error.
 */
#include "pdf/document.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/annotate.hpp"
#include "pdf/builder/document_builder.hpp"
#include "pdf/drawn_sheets.hpp"
#include "pdf/page_content.hpp"
#include "pdf/page_selection.hpp"
#include "pdf/pdf_units.hpp"

namespace tavro::pdf {
namespace {

constexpr const char* kDefaultTitle = "Pemra";
constexpr const char* kLayerName = "Default";

// The size in points is checked as well, since a finite size can still overflow when converted.
bool usable_size(const Page& sheet) {
  return std::isfinite(sheet.width) && std::isfinite(sheet.height) && sheet.width > 0 && sheet.height > 0 &&
         std::isfinite(units_to_mm(sheet.width) * kPointsPerMillimetre) &&
         std::isfinite(units_to_mm(sheet.height) * kPointsPerMillimetre);
}

}  // namespace

Result<std::vector<std::uint8_t>, PdfExportError> write_pdf(
    std::shared_ptr<const Document> document, const std::optional<std::vector<std::size_t>>& page_indices,
    const SheetProgress& progress, std::vector<PdfAnnotation> annotations, std::FILE* file) {
  const auto now = std::chrono::system_clock::now();
  if (document->pages.empty()) return fail(PdfExportError::empty_document());
  auto selection = select_pages(document->pages.size(), page_indices);
  if (!selection) return fail(std::move(selection).error());
  // All sizes are checked before streaming starts, so a bad sheet late in the selection fails
  // before anything reaches the file.
  for (std::size_t index : *selection) {
    const Page& sheet = document->pages[index];
    if (!usable_size(sheet)) return fail(PdfExportError::invalid_page_size(sheet.width, sheet.height));
  }

  const Page& first = document->pages[selection->front()];
  PdfDocumentBuilder builder(document->metadata.title.value_or(kDefaultTitle), units_to_mm(first.width),
                             units_to_mm(first.height), kLayerName);
  // The constructor took the first sheet, so this starts at 1. Pages are numbered by place in the
  // selection: for sheets 2 and 5, page 0 is sheet 2 and page 1 is sheet 5.
  for (std::size_t k = 1; k < selection->size(); ++k) {
    const Page& sheet = document->pages[(*selection)[k]];
    builder.add_page(units_to_mm(sheet.width), units_to_mm(sheet.height), kLayerName);
  }
  if (file) builder.stream_to(file);
  PageAnnotations page_annotations(builder, *selection, std::move(annotations));
  PdfFontCache fonts;
  PdfImageCache images;
  DrawnSheets drawn_sheets;
  for (std::size_t k = 0; k < selection->size(); ++k) {
    const Page& sheet = document->pages[(*selection)[k]];
    if (const auto drawn_page = drawn_sheets.page_drawing(sheet)) {
      builder.share_content(k, *drawn_page);
    } else {
      auto drawn = page_content_to_pdf(sheet, builder.layer(k), fonts, images);
      if (!drawn) return fail(std::move(drawn).error());
      // Keeps the sheet's address for later comparisons, which holds because document keeps the
      // sheets alive. Added only once drawn, so that a page offered for sharing has its content.
      drawn_sheets.add(k, sheet);
    }
    // The page's annotations go into the file now (onto the disk, when streamed).
    page_annotations.write(k, sheet.height);
    // Asked after the last sheet too, so a false answer there still cancels before the save. What
    // was already streamed stays in the file.
    if (progress && !progress(k + 1, selection->size())) return fail(PdfExportError::cancelled());
  }
  // The time was taken on entry, so the date passed on is that of the export's start.
  auto bytes = builder.save(now);
  if (!bytes) return fail(PdfExportError::serialize(std::move(bytes).error()));
  return std::move(bytes).value();
}

}  // namespace tavro::pdf
