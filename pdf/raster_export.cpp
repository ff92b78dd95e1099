#include "pdf/raster_export.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/support/module_loader.hpp"
#include "core/support/replace_file.hpp"
#include "pdf/raster/raster_module.hpp"

// Present when the program links the raster code itself.
extern "C" const tavro::pdf::RasterModule* tavro_raster_module() __attribute__((weak));

namespace tavro::pdf {

std::uint32_t raster_pixels(double units, double scale) {
  const double pixels = std::round(units * scale);
  if (std::isnan(pixels) || pixels < 1) return 1;
  if (pixels > 4'294'967'295.0) return 4'294'967'295u;
  return static_cast<std::uint32_t>(pixels);
}

namespace {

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
  if (!rendered) return fail(std::move(rendered).error());
  return Unit{};
}

Result<Unit, std::string> write_raster_pdf(std::shared_ptr<const Document> document, double dpi,
                                           const std::optional<std::vector<std::size_t>>& page_indices,
                                           const std::filesystem::path& path, const SheetProgress& progress,
                                           std::vector<PdfAnnotation> annotations) {
  std::optional<std::string> render_failure;
  auto saved = replace_file_by(path, [&](const std::filesystem::path& temporary) -> Result<Unit, std::string> {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return fail(std::string(std::strerror(errno)));
    auto rendered = stream_raster_pdf(document, dpi, page_indices, std::move(annotations), file, progress);
    const bool write_failed = std::ferror(file) != 0;
    const int close_error = std::fclose(file) == 0 ? 0 : errno;
    if (write_failed || close_error != 0) return fail(std::string(std::strerror(close_error != 0 ? close_error : EIO)));
    if (!rendered) {
      render_failure = std::move(rendered).error();
      return fail(*render_failure);
    }
    return Unit{};
  });
  if (render_failure) return fail(std::move(*render_failure));
  if (!saved) return fail(kSavingFailure + saved.error());
  return Unit{};
}

}  // namespace tavro::pdf
