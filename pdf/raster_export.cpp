/*
 * Each export fetches a table of functions from the raster module, linked into the program or
 * loaded from a file, and hands the sheets to its render_pdf. A null last argument asks for the
 * PDF's bytes in the result; an open file has the pages written there instead. write_raster_pdf
 * runs stream_raster_pdf inside a file replacement, so a module that cannot be had also fails
 * through that path.
 */
#include "pdf/raster_export.hpp"

#include <cmath>
#include <cstdio>

#include "core/support/module_loader.hpp"
#include "core/support/replace_file.hpp"
#include "pdf/raster/raster_module.hpp"

// Present when the program links the raster code itself.
extern "C" const tavro::pdf::RasterModule* tavro_raster_module() __attribute__((weak));

namespace tavro::pdf {

std::uint32_t raster_pixels(double units, double scale) {
  const double pixels = std::round(units * scale);
  // NaN compares false with everything, so it needs its own test; without it NaN would reach the
  // cast. A side of 0.4 pixels rounds to 0 and becomes 1.
  if (std::isnan(pixels) || pixels < 1) return 1;
  // Casting a double beyond the range of uint32_t is undefined, so the limit must come before the
  // cast.
  if (pixels > 4'294'967'295.0) return 4'294'967'295u;
  return static_cast<std::uint32_t>(pixels);
}

namespace {

// A weak symbol that nothing defines has a null address, so tavro_raster_module is passed on here
// as a pointer and not called.
Result<const RasterModule*, std::string> raster_module() {
  return module_table<RasterModule>(tavro_raster_module, kRasterModuleFile, kRasterModuleEntry);
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> export_raster_pdf(
    std::shared_ptr<const Document> document, double dpi, const std::optional<std::vector<std::size_t>>& page_indices,
    const SheetProgress& progress) {
  const auto module = raster_module();
  if (!module) return fail(module.error());
  return (*module)->render_pdf(std::move(document), dpi, page_indices, {}, progress, nullptr);
}

Result<Unit, std::string> stream_raster_pdf(std::shared_ptr<const Document> document, double dpi,
                                            const std::optional<std::vector<std::size_t>>& page_indices,
                                            std::vector<PdfAnnotation> annotations, std::FILE* file,
                                            const SheetProgress& progress) {
  const auto module = raster_module();
  if (!module) return fail(module.error());
  auto rendered = (*module)->render_pdf(std::move(document), dpi, page_indices, std::move(annotations), progress, file);
  // The value of a success is dropped, since the PDF has gone to file.
  if (!rendered) return fail(std::move(rendered).error());
  return Unit{};
}

Result<Unit, std::string> write_raster_pdf(std::shared_ptr<const Document> document, double dpi,
                                           const std::optional<std::vector<std::size_t>>& page_indices,
                                           const std::filesystem::path& path, const SheetProgress& progress,
                                           std::vector<PdfAnnotation> annotations) {
  // The callback moves document and annotations out of the enclosing call, so it can serve for one
  // run only.
  return replace_file_streamed(path, kSavingFailure, [&](std::FILE* file) {
    return stream_raster_pdf(std::move(document), dpi, page_indices, std::move(annotations), file, progress);
  });
}

}  // namespace tavro::pdf
