#pragma once

#include <string>

namespace tavro::pdf_reader::testing {

// Checks that every page of the PDF file has as many fills and strokes in our import as mupdf draws
// (mutool trace, through tests/peers/trace_counts.sh).
void expect_paint_counts_of_mupdf(const std::string& path);

}  // namespace tavro::pdf_reader::testing
