#pragma once

#include <string>

#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro::app {

// Reads the drawing at path for opening: "pdf" files through the PDF import, every other file through
// the DWF/DWFx loader. The error is the command's complete Portuguese text.
Result<Document, std::string> load_drawing_file(const std::string& path);

}  // namespace tavro::app
