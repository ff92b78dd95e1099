#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf/annot/pdf_annotation.hpp"
#include "pdf/sheet_progress.hpp"

namespace tavro::pdf {

// The pixel size of a side of length units (page units) at scale pixels a unit: to the nearest
// whole number, at least 1 (also for a length that is not a number), at most 2^32 - 1.
std::uint32_t raster_pixels(double units, double scale);

// The selected sheets (every sheet when page_indices is absent or empty) as a PDF of one image a
// page, rendered from the page SVG at dpi pixels an inch (dpi > 0), one page per selected sheet in
// ascending order, each of the sheet's size. Fails with a Portuguese message.
Result<std::vector<std::uint8_t>, std::string> export_raster_pdf(
    std::shared_ptr<const Document> document, double dpi, const std::optional<std::vector<std::size_t>>& page_indices,
    const SheetProgress& progress = {});

// What a failure to write an export's file starts with, before the system's description.
inline constexpr const char* kSavingFailure = "Erro ao guardar ficheiro: ";

// The same PDF, each annotation on its sheet's page (those of sheets not exported dropped), written to
// file as its pages are rendered, so that it is never held whole. Fails with the rendering's message;
// a failure to write stays on file (ferror). file must be open for writing and seeking.
Result<Unit, std::string> stream_raster_pdf(std::shared_ptr<const Document> document, double dpi,
                                            const std::optional<std::vector<std::size_t>>& page_indices,
                                            std::vector<PdfAnnotation> annotations, std::FILE* file,
                                            const SheetProgress& progress = {});

// The same streamed over path through a file beside it that replaces path at the end: a failed or
// cancelled export leaves any earlier file as it was and no partial file. A failure to write starts
// with kSavingFailure.
Result<Unit, std::string> write_raster_pdf(std::shared_ptr<const Document> document, double dpi,
                                           const std::optional<std::vector<std::size_t>>& page_indices,
                                           const std::filesystem::path& path, const SheetProgress& progress = {},
                                           std::vector<PdfAnnotation> annotations = {});

}  // namespace tavro::pdf
