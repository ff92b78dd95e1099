/*
 * Exports write_pdf through a static table, valid while the module stays loaded.
 */
#include "pdf/pdf_writer_module.hpp"

extern "C" __attribute__((visibility("default"))) const tavro::pdf::PdfWriterModule* tavro_pdf_writer_module() {
  static constexpr tavro::pdf::PdfWriterModule table{&tavro::pdf::write_pdf};
  return &table;
}
