#pragma once

#include <string>

#include "core/model/document.hpp"
#include "core/model/page_source.hpp"
#include "core/support/result.hpp"
#include "pdf-reader/open_any_drawing.hpp"

namespace tavro {

// A PDF file read into a document titled by its file name, as open_any_drawing reads it.
Result<Document, DrawingOpenError> open_pdf_file(const std::string& path, ContentReading reading);

// The PDF import's entry points, in a module opened on the first PDF (it brings qpdf and its TLS and
// image libraries). The module exports one C function, kPdfImportModuleEntry, that answers this table.
struct PdfImportModule {
  decltype(&open_pdf_file) open_pdf;
};

inline constexpr const char* kPdfImportModuleFile = "libtavro_pdf_import.so";
inline constexpr const char* kPdfImportModuleEntry = "tavro_pdf_import_module";

}  // namespace tavro
