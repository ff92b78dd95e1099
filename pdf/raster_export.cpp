#include "pdf/raster_export.hpp"

#include <chrono>
#include <cmath>
#include <string>

#include "core/svg/page_svg.hpp"
#include "pdf/builder/document_builder.hpp"
#include "pdf/page_selection.hpp"
#include "pdf/pdf_units.hpp"
#include "pdf/raster/sheet_fonts.hpp"
#include "pdf/raster/svg_raster.hpp"

namespace tavro::pdf {
namespace {

constexpr const char* kDefaultTitle = "Zelbo Tavro 2D";
constexpr const char* kLayerName = "Layer 1";
// A row of 4-byte pixels wider than this would reach 2^31 bytes.
constexpr std::uint32_t kMaxRasterWidth = 536'870'911;
// Pages of more pixels than this (a 2 x 2 m sheet at 600 dpi has about 2.2e9) are refused: a sheet
// of absurd size must end with a message, not run for hours.
constexpr std::uint64_t kMaxRasterPixels = std::uint64_t{1} << 32;

std::string page_failure(std::size_t index, const std::string& text) {
  return "Página " + std::to_string(index + 1) + ": " + text;
}

// The sheet's raster as an image filling its page.
Result<Unit, std::string> draw_sheet(const Page& sheet, std::size_t index, double dpi, PageLayer& layer) {
  const double scale = dpi / 96;
  const std::uint32_t width = raster_pixels(sheet.width, scale);
  const std::uint32_t height = raster_pixels(sheet.height, scale);
  const std::string bad_size = page_failure(
      index, "Dimensões inválidas (" + std::to_string(width) + "×" + std::to_string(height) + "px)");
  if (width > kMaxRasterWidth || std::uint64_t{width} * height > kMaxRasterPixels) return fail(bad_size);

  const std::string svg = page_to_svg(sheet, true);
  SheetFonts fonts(sheet.resources);
  auto raster = rasterize_svg(svg, width, height, static_cast<float>(scale));
  if (!raster) {
    const RasterFailure& failure = raster.error();
    switch (failure.kind) {
      case RasterFailure::Kind::Svg: return fail(page_failure(index, "Erro ao processar SVG: " + failure.description));
      case RasterFailure::Kind::Surface: return fail(bad_size);
      case RasterFailure::Kind::Compression:
        return fail(page_failure(index, "erro ao criar imagem PDF: " + failure.description));
    }
  }
  std::string& samples = raster->samples;
  ImageObject image{width, height, 3, 8, std::vector<std::uint8_t>(samples.begin(), samples.end()), {}, true};
  samples = {};
  const std::uint32_t id = layer.resources().add_image(std::move(image));
  const float resolution = static_cast<float>(dpi);
  layer.draw_image(id, width * 72.0 / resolution, height * 72.0 / resolution, 0, 0);
  return Unit{};
}

}  // namespace

std::uint32_t raster_pixels(double units, double scale) {
  const double pixels = std::round(units * scale);
  if (std::isnan(pixels) || pixels < 1) return 1;
  if (pixels > 4'294'967'295.0) return 4'294'967'295u;
  return static_cast<std::uint32_t>(pixels);
}

Result<std::vector<std::uint8_t>, std::string> export_raster_pdf(
    std::shared_ptr<const Document> document, double dpi, const std::optional<std::vector<std::size_t>>& page_indices,
    const SheetProgress& progress) {
  const auto now = std::chrono::system_clock::now();
  if (document->pages.empty()) return fail(std::string("Documento sem páginas"));
  auto selection = select_pages(document->pages.size(), page_indices);
  if (!selection) return fail(std::string("Nenhuma página válida seleccionada"));

  const Page& first = document->pages[selection->front()];
  PdfDocumentBuilder builder(document->metadata.title.value_or(kDefaultTitle), units_to_mm(first.width),
                             units_to_mm(first.height), kLayerName);
  for (std::size_t k = 0; k < selection->size(); ++k) {
    const std::size_t index = (*selection)[k];
    const Page& sheet = document->pages[index];
    const std::size_t page = k == 0 ? 0 : builder.add_page(units_to_mm(sheet.width), units_to_mm(sheet.height), kLayerName);
    if (auto drawn = draw_sheet(sheet, index, dpi, builder.layer(page)); !drawn) return fail(std::move(drawn).error());
    if (progress && !progress(k + 1, selection->size())) return fail(std::string(kExportCancelled));
  }
  auto bytes = builder.save(now);
  if (!bytes) return fail("Erro ao serializar PDF: " + bytes.error());
  return std::move(bytes).value();
}

}  // namespace tavro::pdf
