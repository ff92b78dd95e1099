#pragma once

#include <cstdint>

#include "app/compare/compare_records.hpp"
#include "app/dispatch/app_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro::app {

// The results of the compare commands from two open documents; the file names are left for the caller.

// PageNotFound for sheet_a when A lacks it, else for sheet_b when B lacks it.
Result<ComparePagesSvg, AppError> compare_pages_svg(const Document& a, std::uint64_t sheet_a, const Document& b,
                                                    std::uint64_t sheet_b);

// A negative or not-a-number tolerance counts as 0; a missing sheet gives an empty side, no error.
ComparePagesGeometry compare_pages_geometry(const Document& a, std::uint64_t sheet_a, const Document& b,
                                            std::uint64_t sheet_b, double tolerance);

// One pair per sheet index of the longer document, the shorter side empty past its last sheet.
CompareDocuments compare_documents(const Document& a, const Document& b);
CompareDocumentPairs compare_document_pairs(const Document& a, const Document& b);

}  // namespace tavro::app
