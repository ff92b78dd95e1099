/*
 * Turns SVG documents and binary PGM files into 8-bit grey images and scores how well the dark
 * parts of two such images agree. Both SVG renderers go through one helper that draws with librsvg
 * on a cairo surface and reduces the colours to grey, while the PDF writer draws the same kind of
 * input to a file and then passes it on for font width correction. The two scores share one ink
 * threshold and need images of equal size: one forgives small shifts, the other compares pixel by
 * pixel.
 */
#include "raster_compare.hpp"
#include "exact_font_widths.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include <cairo.h>
#include <cairo-pdf.h>
#include <librsvg/rsvg.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tavro::testing {
namespace {

// cairo 1.16's PDF surface leaks a few bytes for each CID-keyed font it subsets; while one lives, the
// leak check does not count what the libraries allocate.
struct LibraryLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
  // Paired with the destructor, so an early return cannot leave leak checking switched off.
  LibraryLeaksIgnored() { __lsan_disable(); }
  ~LibraryLeaksIgnored() { __lsan_enable(); }
#endif
};

// Grey levels from here up count as paper, not ink: anti-aliasing fringes and the faintest fills.
constexpr std::uint8_t kInkBelow = 224;

// The comparison is strict: 223 is ink, 224 is paper.
std::vector<bool> ink(const GrayImage& image) {
  std::vector<bool> mask(image.pixels.size());
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = image.pixels[i] < kInkBelow;
  return mask;
}

// Every pixel within tolerance (a square) of an inked one.
std::vector<bool> grown(const std::vector<bool>& mask, int width, int height, int tolerance) {
  // Growing along rows and then columns gives the same square as one two-dimensional search, but
  // with tolerance 2 it looks at no more than 5 + 5 cells per pixel instead of 25.
  std::vector<bool> rows(mask.size()), out(mask.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool any = false;
      for (int dx = -tolerance; dx <= tolerance && !any; ++dx) {
        const int nx = x + dx;
        // The range test must come before the lookup: in this flat mask, x = -1 would land on the
        // last pixel of the row above.
        any = nx >= 0 && nx < width && mask[std::size_t(y) * width + nx];
      }
      rows[std::size_t(y) * width + x] = any;
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool any = false;
      for (int dy = -tolerance; dy <= tolerance && !any; ++dy) {
        const int ny = y + dy;
        any = ny >= 0 && ny < height && rows[std::size_t(ny) * width + x];
      }
      out[std::size_t(y) * width + x] = any;
    }
  return out;
}

// One-directional: ink in the second mask that the first lacks costs nothing here. Both masks must
// have the same length.
double share_within(const std::vector<bool>& ink, const std::vector<bool>& near) {
  std::size_t inked = 0, matched = 0;
  for (std::size_t i = 0; i < ink.size(); ++i) {
    if (!ink[i]) continue;
    ++inked;
    if (near[i]) ++matched;
  }
  // With no ink there is nothing to miss, so a blank image scores 1 and the division by zero is
  // avoided.
  return inked == 0 ? 1.0 : double(matched) / double(inked);
}

// The SVG drawn onto a white canvas of that size into the viewport given, or the size of the SVG
// itself at that scale when there is no viewport.
GrayImage render_onto(std::string_view svg, int width, int height, std::optional<RsvgRectangle> viewport,
                      double scale) {
  // Starts all white, so an SVG that fails to parse comes back as a blank page, not as an error.
  GrayImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height, 255)};
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return image;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (!viewport) {
    double w = 0, h = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h);
    viewport = RsvgRectangle{0, 0, w, h};
    cairo_scale(cr, scale, scale);
  }
  if (!rsvg_handle_render_document(handle, cr, &*viewport, &error) && error) g_error_free(error);
  // Pending drawing has to reach the memory buffer before its bytes are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are stepped by the stride, which cairo may pad beyond 4 * width.
      const unsigned char* p = data + std::size_t(y) * stride + 4 * x;  // B, G, R, unused
      // The weights sum to 256, so the shift keeps the full range: white gives 255 * 256 >> 8 =
      // 255.
      image.pixels[std::size_t(y) * width + x] = static_cast<std::uint8_t>((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return image;
}

}  // namespace

GrayImage render_svg_gray(std::string_view svg, int width, int height) {
  return render_onto(svg, width, height, RsvgRectangle{0, 0, double(width), double(height)}, 1);
}

GrayImage render_svg_gray_at(std::string_view svg, int width, int height, double scale) {
  return render_onto(svg, width, height, std::nullopt, scale);
}

bool write_svg_as_pdf(std::string_view svg, const std::filesystem::path& pdf) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return false;
  }
  double width = 0, height = 0;
  rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height);
  // CSS pixels are 1/96 inch and PDF points 1/72 inch, so a drawing 96 wide becomes 72 points.
  constexpr double kPointsPerUnit = 72.0 / 96;
  // Lives until the function returns, so it also covers the font width step in the return
  // expression.
  [[maybe_unused]] const LibraryLeaksIgnored while_cairo_writes;
  cairo_surface_t* surface =
      cairo_pdf_surface_create(pdf.string().c_str(), width * kPointsPerUnit, height * kPointsPerUnit);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
  const RsvgRectangle viewport{0, 0, width, height};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
  if (error) g_error_free(error);
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF, so the status is read only afterwards, to catch late
  // write errors, and before the surface is released.
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return drawn && written && give_fonts_exact_widths(pdf);
}

std::optional<GrayImage> read_pgm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  if (!(in >> magic >> width >> height >> max) || magic != "P5" || max != 255 || width <= 0 || height <= 0)
    return std::nullopt;
  // Exactly one whitespace byte separates the header from the pixels; skipping more could swallow
  // pixels whose value happens to be a whitespace code.
  in.get();
  GrayImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height)};
  if (!in.read(reinterpret_cast<char*>(image.pixels.data()), std::streamsize(image.pixels.size()))) return std::nullopt;
  return image;
}

GrayImage top_left(const GrayImage& image, int width, int height) {
  // A request larger than the image is cut down, not padded: 200 x 20 from a 100 x 50 image gives
  // 100 x 20.
  width = std::min(width, image.width), height = std::min(height, image.height);
  GrayImage part{width, height, std::vector<std::uint8_t>(std::size_t(width) * height)};
  for (int y = 0; y < height; ++y)
    std::copy_n(image.pixels.begin() + std::ptrdiff_t(y) * image.width, width,
                part.pixels.begin() + std::ptrdiff_t(y) * width);
  return part;
}

// Takes the worse of both directions, so missing and extra ink both lower the score. If b holds
// all 100 ink pixels of a plus 100 far away, the shares are 1.0 and 0.5, and the result is 0.5.
double ink_overlap(const GrayImage& a, const GrayImage& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return 0;
  const std::vector<bool> ink_a = ink(a), ink_b = ink(b);
  const double a_in_b = share_within(ink_a, grown(ink_b, b.width, b.height, tolerance));
  const double b_in_a = share_within(ink_b, grown(ink_a, a.width, a.height, tolerance));
  return std::min(a_in_b, b_in_a);
}

// No tolerance here: a two-pixel-wide vertical stroke shifted sideways by one shares one column of
// three and scores about 0.33, where ink_overlap with tolerance 1 gives 1.
double ink_iou(const GrayImage& a, const GrayImage& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  std::size_t both = 0, either = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const bool in_a = a.pixels[i] < kInkBelow, in_b = b.pixels[i] < kInkBelow;
    both += in_a && in_b;
    either += in_a || in_b;
  }
  return either == 0 ? 1.0 : double(both) / double(either);
}

}  // namespace tavro::testing
