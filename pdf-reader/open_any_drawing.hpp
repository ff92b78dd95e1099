#pragma once

#include <string>

#include "core/model/document.hpp"
#include "core/model/page_source.hpp"
#include "core/support/result.hpp"

namespace tavro {

// The detail of the I/O error for an entry that is not a regular file: reading a folder fails, and
// reading a pipe or a device may block for ever or never end.
inline constexpr const char* kNotRegularFileText = "não é um ficheiro regular";

// Why a drawing did not open: which reader refused it and that reader's message.
struct DrawingOpenError {
  enum class Reader { Package, Pdf };
  Reader reader = Reader::Package;
  std::string message;
};

// Opens every drawing the viewer reads: a file whose extension is "pdf" (any case) through the PDF
// import, titled by its file name; any other file through the DWF/DWFx package loader. Anything but a
// regular file is an I/O error before a byte is read. With OnFirstUse, sheets hold their names and
// sizes only until fill_page reads them.
Result<Document, DrawingOpenError> open_any_drawing(const std::string& path,
                                                    ContentReading reading = ContentReading::AtOpen);

}  // namespace tavro
