// PDF import as the application calls it on the bytes of a chosen file: qpdf's object layer, the page
// tree, optional content, content streams, fonts, images and annotations.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness/check_outputs.hpp"
#include "fuzz/harness/fuzz_limits.hpp"
#include "fuzz/harness/one_core.hpp"
#include "pdf-reader/read_pdf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  if (const auto document = tavro::read_pdf({data, size}, "fuzz", tavro::fuzz::kPdfWorkBudget))
    tavro::fuzz::check_document_outputs(*document);
  return 0;
}
