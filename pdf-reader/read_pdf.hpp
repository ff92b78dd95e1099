#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "pdf-reader/content_stream/work_budget.hpp"
#include "pdf-reader/pdf_read_error.hpp"

namespace tavro {

// Reads a whole PDF file into a document titled title, with source format Pdf: one sheet per page of
// the page tree, every optional-content group as a layer of every sheet, and the pages' markup
// annotations. Only the file itself, its catalog, its optional content and its page-tree root can fail.
// Each page is drawn within budget; pages with the same content streams, resources and box share one
// drawing.
Result<Document, PdfReadError> read_pdf(std::span<const std::uint8_t> data, std::string_view title,
                                        const pdf_reader::WorkBudget& budget = {});
// The same document with only the sheets' names and sizes read: each sheet's content is drawn on first
// use (see fill_page), from the bytes the document's sheets keep alive.
Result<Document, PdfReadError> read_pdf_lazily(std::shared_ptr<const std::vector<std::uint8_t>> data,
                                               std::string_view title, const pdf_reader::WorkBudget& budget = {});

}  // namespace tavro
