#pragma once

#include "pdf/document.hpp"

namespace tavro::pdf {

// The vector PDF writer's entry points, in a module opened with the first PDF written (the writer's
// library brings its image, font and compression libraries). The module exports one C function,
// kPdfWriterModuleEntry, that answers this table.
struct PdfWriterModule {
  decltype(&write_pdf) write;
};

inline constexpr const char* kPdfWriterModuleFile = "libtavro_pdf_writer.so";
inline constexpr const char* kPdfWriterModuleEntry = "tavro_pdf_writer_module";

}  // namespace tavro::pdf
