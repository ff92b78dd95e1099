#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/pdf_import/pdf_read_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro {

// Reads a whole PDF file into a document titled title, with source format Pdf. The PDF import is not
// part of this version: until it is, every call fails with the Other kind.
Result<Document, PdfReadError> read_pdf(std::span<const std::uint8_t> data, std::string_view title);

}  // namespace tavro
