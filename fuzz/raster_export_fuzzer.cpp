// The raster export of the first sheet of a model read from the input (a PDF, or a DWFx package as an
// entry list): the page SVG, its fonts, the banded rendering and the PDF around it. The resolution is
// the highest of the export's range at which the sheet stays within a fuzz-sized raster, so a sheet
// long enough to need tiles still gets them; the sheet keeps the fuzz-sized text budget.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/harness/fuzz_limits.hpp"
#include "fuzz/harness/fuzzed_document.hpp"
#include "fuzz/harness/one_core.hpp"
#include "fuzz/harness/text_budget.hpp"
#include "pdf/raster_export.hpp"

namespace {

constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 16;
constexpr std::array<double, 6> kResolutions{600, 150, 72, 12, 2, 0.25};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  using namespace tavro;
  auto read = fuzz::fuzzed_document({data, size});
  if (!read || read->pages.empty()) return 0;
  fuzz::keep_text_budget(*read, 0, fuzz::kRasterTextBytes);
  const auto document = std::make_shared<const Document>(std::move(*read));
  const Page& sheet = document->pages.front();
  for (const double dpi : kResolutions) {
    const double scale = dpi / 96;
    if (std::uint64_t{pdf::raster_pixels(sheet.width, scale)} * pdf::raster_pixels(sheet.height, scale) > kMaxPixels)
      continue;
    (void)pdf::export_raster_pdf(document, dpi, std::vector<std::size_t>{0});
    break;
  }
  return 0;
}
