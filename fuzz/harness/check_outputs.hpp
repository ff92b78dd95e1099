#pragma once

#include "core/model/document.hpp"

namespace tavro::fuzz {

// Makes every output the viewer asks of each sheet (geometry JSON, geomBin, SVG, texts) and aborts,
// so that the fuzzer reports it, when the SVG is not well-formed XML or the JSON is not JSON.
void check_document_outputs(const Document& document);

}  // namespace tavro::fuzz
