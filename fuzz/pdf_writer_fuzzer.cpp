// The vector PDF writer on the first sheet of a model read from the input (a PDF, or a DWFx package as
// an entry list), with the model's annotations injected as the export does; what it writes must load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/dispatch/pdf_annotation.hpp"
#include "fuzz/harness/fuzzed_document.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf/annotate.hpp"
#include "pdf/document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavro;
  auto read = fuzz::fuzzed_document({data, size});
  if (!read) return 0;
  const auto document = std::make_shared<const Document>(std::move(*read));
  const std::optional<std::vector<std::size_t>> first_sheet = std::vector<std::size_t>{0};
  auto written = pdf::write_pdf(document, first_sheet);
  if (!written) return 0;
  auto annotated = pdf::annotate_pdf(document->pages, first_sheet, std::move(written).value(),
                                     app::to_pdf_annotations(document->annotations));
  if (!annotated) return 0;
  if (auto loaded = pdf_reader::PdfFile::load(*annotated); !loaded) {
    std::fprintf(stderr, "written PDF does not load: %s\n", loaded.error().text.c_str());
    std::abort();
  }
  return 0;
}
