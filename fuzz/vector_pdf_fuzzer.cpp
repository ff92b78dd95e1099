// The vector PDF export of a model read from the input (a PDF, or a DWFx package as an entry list):
// page content, paths, text, fonts, images and layers of every sheet. The PDF it writes must read back
// with one page per sheet.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fuzz/harness/fuzz_limits.hpp"
#include "fuzz/harness/fuzzed_document.hpp"
#include "fuzz/harness/one_core.hpp"
#include "pdf-reader/read_pdf.hpp"
#include "pdf/document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  using namespace tavro;
  auto read = fuzz::fuzzed_document({data, size});
  if (!read || read->pages.empty()) return 0;
  const auto document = std::make_shared<const Document>(std::move(*read));
  const auto written = pdf::write_pdf(document, std::nullopt);
  if (!written) return 0;
  const auto back = read_pdf(*written, "fuzz", fuzz::kPdfWorkBudget);
  if (!back) {
    std::fprintf(stderr, "written PDF does not read back: %s\n", back.error().message().c_str());
    std::abort();
  }
  if (back->pages.size() != document->pages.size()) {
    std::fprintf(stderr, "written PDF has %zu pages for %zu sheets\n", back->pages.size(), document->pages.size());
    std::abort();
  }
  return 0;
}
