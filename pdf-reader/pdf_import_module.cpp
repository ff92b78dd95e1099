/*
 * The table is static, so the answered pointer outlives the call.
 */
#include "pdf-reader/pdf_import_module.hpp"

extern "C" __attribute__((visibility("default"))) const tavro::PdfImportModule* tavro_pdf_import_module() {
  static constexpr tavro::PdfImportModule table{&tavro::open_pdf_file};
  return &table;
}
