#pragma once

#include "pdf/annotate.hpp"
#include "pdf/document.hpp"

namespace tavro::pdf {

// The vector PDF writer's entry points, in a module opened with the first PDF written (the annotation
// step brings qpdf and its TLS and image libraries). The module exports one C function,
// kPdfWriterModuleEntry, that answers this table.
struct PdfWriterModule {
  decltype(&write_pdf) write;
  decltype(&annotate_pdf) annotate;
};

inline constexpr const char* kPdfWriterModuleFile = "libtavro_pdf_writer.so";
inline constexpr const char* kPdfWriterModuleEntry = "tavro_pdf_writer_module";

}  // namespace tavro::pdf
