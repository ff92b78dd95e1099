#include "pdf/raster/svg_raster.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/raster/row_deflate.hpp"

namespace tavro::pdf {
namespace {

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

struct HandleUnref {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleUnref>;
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using Context = std::unique_ptr<cairo_t, ContextDestroy>;

std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "erro desconhecido";
  if (error) g_error_free(error);
  return text;
}

// The page SVG is the application's own text and may be large (fonts and images inline): librsvg's
// limits on input size are lifted.
Result<Handle, std::string> parse_svg(std::string_view svg) {
  GInputStream* stream = g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAG_UNLIMITED, nullptr, &error);
  g_object_unref(stream);
  if (!handle) return fail(take_message(error));
  rsvg_handle_set_dpi(handle, 96);
  return Handle(handle);
}

// The SVG's own size in user units: the rectangle the document is drawn into before scaling.
RsvgRectangle svg_viewport(RsvgHandle* handle, std::uint32_t width, std::uint32_t height, float scale) {
  double w = 0, h = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0) return {0, 0, w, h};
  return {0, 0, width / double{scale}, height / double{scale}};
}

// Draws columns x0 .. x0 + width - 1 of the band starting at row y0 into pixels (the band's rows,
// stride pixels apart); alone when it may be drawn while other threads draw theirs.
Result<Unit, RasterFailure> render_tile(RsvgHandle* handle, const RsvgRectangle& viewport, float scale,
                                        std::uint32_t* pixels, std::size_t stride, std::uint32_t x0, std::uint32_t y0,
                                        std::uint32_t width, std::uint32_t rows, bool alone) {
  const auto surface_failure = [&](cairo_status_t status) {
    return RasterFailure{RasterFailure::Kind::Surface, cairo_status_to_string(status)};
  };
  Surface surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels + x0),
                                                      CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                      static_cast<int>(rows), static_cast<int>(stride * 4)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return fail(surface_failure(cairo_surface_status(surface.get())));
  Context cr(cairo_create(surface.get()));
  cairo_translate(cr.get(), -double(x0), -double(y0));
  cairo_scale(cr.get(), scale, scale);
  GError* error = nullptr;
  {
    // Tiles with text are drawn one at a time (row filtering and compression stay parallel). Paths
    // and images are drawn on each thread's own surface and context, which cairo allows at once;
    // gdk-pixbuf loads no image loader that is not thread-safe.
    static std::mutex drawing;
    std::unique_lock lock(drawing, std::defer_lock);
    if (!alone) lock.lock();
    if (!rsvg_handle_render_document(handle, cr.get(), &viewport, &error))
      return fail(RasterFailure{RasterFailure::Kind::Svg, take_message(error)});
  }
  cairo_surface_flush(surface.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return fail(surface_failure(cairo_status(cr.get())));
  return Unit{};
}

// A buffer of the pool, given back when done with.
class BorrowedBuffer {
 public:
  explicit BorrowedBuffer(BandBuffers& pool) : pool_(pool), buffer_(pool.take()) {}
  ~BorrowedBuffer() { pool_.give(std::move(buffer_)); }
  BorrowedBuffer(const BorrowedBuffer&) = delete;
  BorrowedBuffer& operator=(const BorrowedBuffer&) = delete;
  BandBuffers::Buffer& get() { return buffer_; }

 private:
  BandBuffers& pool_;
  BandBuffers::Buffer buffer_;
};

}  // namespace

BandBuffers::Buffer BandBuffers::take() {
  const std::lock_guard lock(mutex_);
  if (free_.empty()) return {};
  Buffer buffer = std::move(free_.back());
  free_.pop_back();
  return buffer;
}

void BandBuffers::give(Buffer buffer) {
  const std::lock_guard lock(mutex_);
  free_.push_back(std::move(buffer));
}

bool drawn_alongside_others(const RasterSvgs& sheet) { return !sheet.content.text; }

struct ParsedSheet::State {
  std::optional<Handle> kept;  // the tree of a sheet of one document
};

ParsedSheet::ParsedSheet(std::unique_ptr<State> state) : state_(std::move(state)) {}
ParsedSheet::ParsedSheet(ParsedSheet&&) noexcept = default;
ParsedSheet& ParsedSheet::operator=(ParsedSheet&&) noexcept = default;
ParsedSheet::~ParsedSheet() = default;

Result<ParsedSheet, RasterFailure> parse_sheet(const RasterSvgs& sheet) {
  auto state = std::make_unique<ParsedSheet::State>();
  if (sheet.documents.size() == 1) {
    auto handle = parse_svg(sheet.documents.front());
    if (!handle) return fail(RasterFailure{RasterFailure::Kind::Svg, std::move(handle).error()});
    state->kept = std::move(*handle);
  }
  return ParsedSheet(std::move(state));
}

Result<DeflatedRaster, RasterFailure> rasterize_svg(const RasterSvgs& sheet, const ParsedSheet& parsed,
                                                     std::uint32_t width, std::uint32_t height, float scale,
                                                     BandBuffers& buffers) {
  const std::vector<std::string>& svgs = sheet.documents;
  const bool alone = drawn_alongside_others(sheet);
  const std::optional<Handle>& kept = parsed.state().kept;
  const auto draw_band = [&](std::uint32_t* pixels, std::uint32_t y0, std::uint32_t rows) -> Result<Unit, RasterFailure> {
    for (const std::string& svg : svgs) {
      Handle parsed;
      if (!kept) {
        auto handle = parse_svg(svg);
        if (!handle) return fail(RasterFailure{RasterFailure::Kind::Svg, std::move(handle).error()});
        parsed = std::move(*handle);
      }
      RsvgHandle* handle = kept ? kept->get() : parsed.get();
      const RsvgRectangle viewport = svg_viewport(handle, width, height, scale);
      for (std::uint32_t x0 = 0; x0 < width; x0 += kMaxSurfaceSide) {
        auto drawn = render_tile(handle, viewport, scale, pixels, width, x0, y0, std::min(kMaxSurfaceSide, width - x0),
                                 rows, alone);
        if (!drawn) return fail(std::move(drawn).error());
      }
    }
    return Unit{};
  };

  std::uint64_t svg_bytes = 0;
  for (const std::string& svg : svgs) svg_bytes += svg.size();
  const std::uint64_t band_pixels = std::clamp(svg_bytes * kBandPixelsPerSvgByte, kMinBandPixels, kMaxBandPixels);
  const std::uint64_t most_rows = std::clamp<std::uint64_t>(band_pixels / width, 1, std::min(height, kMaxSurfaceSide));
  // Bands of equal height, rather than a thin last one that draws the whole SVG for a few rows.
  const std::uint64_t bands = (height + most_rows - 1) / most_rows;
  const auto band_rows = static_cast<std::uint32_t>((height + bands - 1) / bands);
  BorrowedBuffer band(buffers);
  try {
    band.get().assign(std::size_t{width} * band_rows, kOpaqueWhite);
  } catch (const std::bad_alloc&) {
    return fail(RasterFailure{RasterFailure::Kind::Surface, "memória insuficiente"});
  }
  std::uint32_t* pixels = band.get().data();
  FilteredRowDeflater deflater(width);
  for (std::uint32_t y0 = 0; y0 < height; y0 += band_rows) {
    const std::uint32_t rows = std::min(band_rows, height - y0);
    if (y0 > 0) std::fill_n(pixels, std::size_t{width} * rows, kOpaqueWhite);
    if (auto drawn = draw_band(pixels, y0, rows); !drawn) return fail(std::move(drawn).error());
    if (!deflater.add_band(pixels, width, rows))
      return fail(RasterFailure{RasterFailure::Kind::Compression, "memória insuficiente para comprimir"});
  }
  auto samples = deflater.finish();
  if (!samples) return fail(RasterFailure{RasterFailure::Kind::Compression, "memória insuficiente para comprimir"});
  return DeflatedRaster{std::move(*samples)};
}

}  // namespace tavro::pdf
