/*
 * Opens a drawing by its extension: a PDF path goes to the import module's table, anything else to
 * the package loader. Both ways report failure in one error type that records which reader
 * refused, and both shorten long sheet names before handing the document on.
 */
#include "pdf-reader/open_any_drawing.hpp"

#include <sys/stat.h>

#include "core/loader/open_drawing.hpp"
#include "core/model/sheet_name_limit.hpp"
#include "core/support/file_name.hpp"
#include "core/support/module_loader.hpp"
#include "pdf-reader/pdf_import_module.hpp"

// Present when the program links the PDF import itself.
extern "C" const tavro::PdfImportModule* tavro_pdf_import_module() __attribute__((weak));

namespace tavro {
namespace {

// c_str() ends at the first NUL, so stat would look at a shorter path than the one given.
bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return !has_nul(path) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<Document, DrawingOpenError> open_pdf(const std::string& path, ContentReading reading) {
  // The weak symbol's address is null when the import is not linked in; the module's file and
  // entry names go along with it.
  const auto module = module_table<PdfImportModule>(tavro_pdf_import_module, kPdfImportModuleFile, kPdfImportModuleEntry);
  if (!module) return fail(DrawingOpenError{DrawingOpenError::Reader::Pdf, module.error()});
  return (*module)->open_pdf(path, reading);
}

DrawingOpenError package_error(const CoreError& error) { return {DrawingOpenError::Reader::Package, error.message()}; }

}  // namespace

Result<Document, DrawingOpenError> open_any_drawing(const std::string& path, ContentReading reading) {
  if (has_pdf_extension(path)) {
    auto document = open_pdf(path, reading);
    if (document) shorten_long_sheet_names(*document);
    return document;
  }
  if (!is_regular_file(path)) return fail(package_error(CoreError::io(kNotRegularFileText)));
  auto document = open_drawing(path, {}, reading);
  if (!document) return fail(package_error(document.error()));
  shorten_long_sheet_names(*document);
  return std::move(document).value();
}

}  // namespace tavro
