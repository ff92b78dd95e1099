#include "pdf/raster/svg_raster.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "pdf/builder/flate.hpp"

namespace tavro::pdf {
namespace {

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

// One rectangle of the raster drawn on its own surface, filled white first.
Result<Surface, RasterFailure> render_tile(RsvgHandle* handle, const RsvgRectangle& viewport, float scale,
                                           std::uint32_t x0, std::uint32_t y0, std::uint32_t width,
                                           std::uint32_t height) {
  const auto surface_failure = [&](std::string text) {
    return RasterFailure{RasterFailure::Kind::Surface, std::move(text)};
  };
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return fail(surface_failure(cairo_status_to_string(cairo_surface_status(surface.get()))));
  Context cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_translate(cr.get(), -double(x0), -double(y0));
  cairo_scale(cr.get(), scale, scale);
  GError* error = nullptr;
  if (!rsvg_handle_render_document(handle, cr.get(), &viewport, &error))
    return fail(RasterFailure{RasterFailure::Kind::Svg, take_message(error)});
  cairo_surface_flush(surface.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    return fail(surface_failure(cairo_status_to_string(cairo_status(cr.get()))));
  return surface;
}

// Appends one row of an RGB24 surface to the stream as RGB bytes.
bool append_row(FlateStream& stream, cairo_surface_t* surface, std::uint32_t row, std::vector<char>& rgb) {
  const int width = cairo_image_surface_get_width(surface);
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                              std::size_t{row} * cairo_image_surface_get_stride(surface));
  rgb.resize(std::size_t(width) * 3);
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = pixels[x];
    rgb[3 * x] = static_cast<char>((p >> 16) & 0xFF);
    rgb[3 * x + 1] = static_cast<char>((p >> 8) & 0xFF);
    rgb[3 * x + 2] = static_cast<char>(p & 0xFF);
  }
  return stream.append({rgb.data(), rgb.size()});
}

}  // namespace

Result<DeflatedRaster, RasterFailure> rasterize_svg(std::string_view svg, std::uint32_t width, std::uint32_t height,
                                                     float scale) {
  auto handle = parse_svg(svg);
  if (!handle) return fail(RasterFailure{RasterFailure::Kind::Svg, std::move(handle).error()});
  const RsvgRectangle viewport = svg_viewport(handle->get(), width, height, scale);

  const std::uint64_t row_bytes = std::uint64_t{width} * 4;
  const auto band_rows = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(kBandBytes / row_bytes, 1, kMaxSurfaceSide));
  FlateStream stream;
  std::vector<char> rgb;
  for (std::uint32_t y0 = 0; y0 < height; y0 += band_rows) {
    const std::uint32_t rows = std::min(band_rows, height - y0);
    std::vector<Surface> tiles;
    for (std::uint32_t x0 = 0; x0 < width; x0 += kMaxSurfaceSide) {
      auto tile = render_tile(handle->get(), viewport, scale, x0, y0, std::min(kMaxSurfaceSide, width - x0), rows);
      if (!tile) return fail(std::move(tile).error());
      tiles.push_back(std::move(tile).value());
    }
    for (std::uint32_t row = 0; row < rows; ++row) {
      for (const Surface& tile : tiles) {
        if (!append_row(stream, tile.get(), row, rgb))
          return fail(RasterFailure{RasterFailure::Kind::Compression, "memória insuficiente para comprimir"});
      }
    }
  }
  auto samples = stream.finish();
  if (!samples) return fail(RasterFailure{RasterFailure::Kind::Compression, "memória insuficiente para comprimir"});
  return DeflatedRaster{std::move(*samples)};
}

}  // namespace tavro::pdf
