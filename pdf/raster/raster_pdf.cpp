#include "pdf/raster/raster_pdf.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "core/support/tbb_hand_off.hpp"
#include "core/svg/page_svg.hpp"
#include "pdf/annotate.hpp"
#include "pdf/builder/document_builder.hpp"
#include "pdf/drawn_sheets.hpp"
#include "pdf/page_selection.hpp"
#include "pdf/pdf_units.hpp"
#include "pdf/raster_export.hpp"
#include "pdf/raster/sheet_fonts.hpp"
#include "pdf/raster/svg_raster.hpp"
#include "pdf/raster/text_outlines.hpp"

namespace tavro::pdf {
namespace {

constexpr const char* kDefaultTitle = "Zelbo Tavro 2D";
constexpr const char* kLayerName = "Layer 1";
// A row of 4-byte pixels wider than this would reach 2^31 bytes.
constexpr std::uint32_t kMaxRasterWidth = 536'870'911;
// Pages of more pixels than this (a 2 x 2 m sheet at 600 dpi has about 2.2e9) are refused: a sheet
// of absurd size must end with a message, not run for hours.
constexpr std::uint64_t kMaxRasterPixels = std::uint64_t{1} << 32;
// Sheets rendered at once: each holds a band of pixels, its SVG and its parsed tree, so memory stays at
// a few bands however many sheets are exported.
constexpr std::size_t kSheetsInFlight = 4;

std::string page_failure(std::size_t index, const std::string& text) {
  return "Página " + std::to_string(index + 1) + ": " + text;
}

// One sheet's raster, ready to go on its page: its size there, and how far above the page's bottom
// it starts so that its first row lies on the sheet's top (the sheet is a fraction of a pixel taller
// or shorter than the raster).
struct SheetImage {
  ImageObject image;
  double width_pt = 0, height_pt = 0, bottom_pt = 0;
};

// Whether the two sheets render to the same pixels on pages of one size.
bool same_picture(const Page& a, const Page& b) {
  return same_drawing(a, b) && a.width == b.width && a.markups == b.markups;
}

// A sheet on its way to its page: its image, unless it shows the earlier page drawn_page's.
struct PageJob {
  std::size_t k = 0;  // its place in the selection, and its page
  std::optional<std::size_t> drawn_page;
  std::optional<Result<SheetImage, std::string>> image;
};

// The sheet rendered at dpi as an image of its pixel size, resolution dpi.
Result<SheetImage, std::string> render_sheet(const Page& sheet, std::size_t index, double dpi, BandBuffers& buffers) {
  const double scale = dpi / 96;
  const std::uint32_t width = raster_pixels(sheet.width, scale);
  const std::uint32_t height = raster_pixels(sheet.height, scale);
  const std::string bad_size = page_failure(
      index, "Dimensões inválidas (" + std::to_string(width) + "×" + std::to_string(height) + "px)");
  if (width > kMaxRasterWidth || std::uint64_t{width} * height > kMaxRasterPixels) return fail(bad_size);

  RasterSvgs svgs = page_to_raster_svgs(sheet, scale, kMaxSvgElements);
  outline_texts(svgs, sheet.resources);
  // The SVG is parsed on another thread while this one sets up the sheet's fonts. Isolated: while it
  // waits, this thread takes no other sheet, which would set its own fonts on it.
  std::optional<Result<ParsedSheet, RasterFailure>> parsed;
  std::optional<SheetFonts> fonts;
  HandOff hand_off;
  tbb::this_task_arena::isolate([&] {
    tbb::task_group parsing;
    parsing.run(hand_off([&] { parsed = parse_sheet(svgs); }));
    if (svgs.content.text) fonts.emplace(sheet.resources);
    parsing.wait();
  });
  hand_off.taken();
  auto raster = *parsed ? rasterize_svg(svgs, **parsed, width, height, static_cast<float>(scale), buffers)
                        : Result<DeflatedRaster, RasterFailure>(fail(std::move(*parsed).error()));
  if (!raster) {
    const RasterFailure& failure = raster.error();
    switch (failure.kind) {
      case RasterFailure::Kind::Svg: return fail(page_failure(index, "Erro ao processar SVG: " + failure.description));
      case RasterFailure::Kind::Surface: return fail(bad_size);
      case RasterFailure::Kind::Compression:
        return fail(page_failure(index, "erro ao criar imagem PDF: " + failure.description));
    }
  }
  const float resolution = static_cast<float>(dpi);
  return SheetImage{{.width = width,
                     .height = height,
                     .channels = 3,
                     .bits = 8,
                     .samples = std::move(raster->samples),
                     .mask = {},
                     .deflated = true,
                     .png_rows = true},
                    width * 72.0 / resolution,
                    height * 72.0 / resolution,
                    (sheet.height * scale - height) * 72.0 / resolution};
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> render_raster_pdf(
    std::shared_ptr<const Document> document, double dpi, const std::optional<std::vector<std::size_t>>& page_indices,
    std::vector<PdfAnnotation> annotations, const SheetProgress& progress, std::FILE* file) {
  const auto now = std::chrono::system_clock::now();
  if (document->pages.empty()) return fail(std::string("Documento sem páginas"));
  auto selection = select_pages(document->pages.size(), page_indices);
  if (!selection) return fail(std::string("Nenhuma página válida seleccionada"));

  const Page& first = document->pages[selection->front()];
  PdfDocumentBuilder builder(document->metadata.title.value_or(kDefaultTitle), units_to_mm(first.width),
                             units_to_mm(first.height), kLayerName);
  if (file) builder.stream_to(file);
  PageAnnotations page_annotations(builder, *selection, std::move(annotations));
  // Sheets are rendered on several threads at once and placed on their pages in order, each as soon
  // as it and those before it are done; a sheet that repeats an earlier one's picture is not rendered
  // again but shows that page's image. Only the serial stages touch next, drawn_sheets, failure and
  // the builder.
  BandBuffers buffers;
  std::size_t next = 0;
  DrawnSheets drawn_sheets(same_picture);
  std::atomic<bool> stopped = false;
  std::optional<std::string> failure;
  // Handed between stages by pointer, so that no image is copied on the way.
  using Job = std::shared_ptr<PageJob>;
  const auto take_next = [&](tbb::flow_control& control) -> Job {
    if (stopped || next == selection->size()) {
      control.stop();
      return {};
    }
    const Page& sheet = document->pages[(*selection)[next]];
    auto job = std::make_shared<PageJob>(PageJob{next, drawn_sheets.page_drawing(sheet), std::nullopt});
    if (!job->drawn_page) drawn_sheets.add(next, sheet);
    ++next;
    return job;
  };
  const auto render = [&](Job job) {
    const std::size_t index = (*selection)[job->k];
    if (!job->drawn_page) job->image = render_sheet(document->pages[index], index, dpi, buffers);
    return job;
  };
  const auto place = [&](const Job& job) {
    if (stopped) return;
    const std::size_t k = job->k;
    if (job->image && !*job->image) {
      failure = std::move(*job->image).error();
      stopped = true;
      return;
    }
    const Page& sheet = document->pages[(*selection)[k]];
    const std::size_t page =
        k == 0 ? 0 : builder.add_page(units_to_mm(sheet.width), units_to_mm(sheet.height), kLayerName);
    if (job->drawn_page) {
      builder.share_content(page, *job->drawn_page);
    } else {
      SheetImage& sheet_image = **job->image;
      PageLayer& layer = builder.layer(page);
      const std::uint32_t id = layer.resources().add_image(std::move(sheet_image.image));
      layer.draw_image(id, {sheet_image.width_pt, 0, 0, sheet_image.height_pt, 0, sheet_image.bottom_pt});
      // The page's image goes into the file now (onto the disk, when streamed), so that memory does
      // not grow with the page count.
      if (!builder.write_images()) {
        failure = page_failure((*selection)[k], "erro ao criar imagem PDF: memória insuficiente");
        stopped = true;
        return;
      }
    }
    page_annotations.write(page, sheet.height);
    if (progress && !progress(k + 1, selection->size())) {
      failure = kExportCancelled;
      stopped = true;
    }
  };
  HandOff hand_off;
  tbb::parallel_pipeline(kSheetsInFlight,
                         tbb::make_filter<void, Job>(tbb::filter_mode::serial_in_order, hand_off(take_next)) &
                             tbb::make_filter<Job, Job>(tbb::filter_mode::parallel, hand_off(render)) &
                             tbb::make_filter<Job, void>(tbb::filter_mode::serial_in_order, hand_off(place)));
  hand_off.taken();
  if (failure) return fail(std::move(*failure));
  auto bytes = builder.save(now);
  if (!bytes) return fail("Erro ao serializar PDF: " + bytes.error());
  return std::move(bytes).value();
}

}  // namespace tavro::pdf
