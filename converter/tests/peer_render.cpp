/*
 * Draws packages with the command-line programs mutool and xpstopng, and page SVGs with librsvg,
 * then reduces each picture to a coarse grid of inked cells that can be compared across renderers.
 * A peer run copies the package into a folder under the scratch folder, runs the program through
 * the shell with its output sent to a log, then collects the log's error lines and the numbered
 * PNG pages. Both routes end in ink_of at the same resolution and ink threshold, and ink_iou
 * scores two of the resulting grids.
 */
#include "converter/tests/peer_render.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <cairo.h>
#include <librsvg/rsvg.h>

// fontconfig, loaded by librsvg, keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tavro::converter::testing {
namespace {

// Resolution of the peer renders: enough for the grid, cheap on a loaded machine.
constexpr int kDpi = 24;
// A channel darker than this is ink (anti-aliased edges of hair lines included).
constexpr int kInkLevel = 230;

// A surface without pixel data gives an empty grid, so pages_of still returns one grid per file
// and the page numbers do not shift.
InkGrid ink_of(cairo_surface_t* surface) {
  InkGrid grid;
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data || width <= 0 || height <= 0) return grid;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = data + y * stride + x * 4;  // premultiplied BGRA or BGRx
      // A fully transparent ARGB32 pixel is premultiplied to zeros and would pass for black ink.
      // RGB24 leaves the fourth byte unused, so it is tested for ARGB32 only.
      const bool transparent = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 && p[3] == 0;
      if (transparent || (p[0] >= kInkLevel && p[1] >= kInkLevel && p[2] >= kInkLevel)) continue;
      // The product comes first because x / width alone would be 0 in integers: on a page 200
      // pixels wide, x = 199 gives 199 * 64 / 200 = 63, the last column.
      const std::size_t cx = static_cast<std::size_t>(x) * InkGrid::kCells / width;
      const std::size_t cy = static_cast<std::size_t>(y) * InkGrid::kCells / height;
      grid.cells[cy * InkGrid::kCells + cx] = true;
    }
  }
  return grid;
}

std::string error_lines(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::string line, errors;
  while (std::getline(in, line)) {
    // Only the copy is lowercased, so "Error" and "ERROR" match too while the line is reported as
    // printed.
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("error") != std::string::npos) errors += line + "\n";
  }
  return errors;
}

std::vector<std::filesystem::path> pngs_in_order(const std::filesystem::path& folder, const std::string& prefix) {
  std::vector<std::filesystem::path> files;
  // Counting up keeps page 10 after page 9, which sorting by name would not. The first missing
  // number ends the list.
  for (std::size_t n = 1;; ++n) {
    const auto file = folder / (prefix + std::to_string(n) + ".png");
    if (!std::filesystem::exists(file)) break;
    files.push_back(file);
  }
  return files;
}

std::vector<InkGrid> pages_of(const std::vector<std::filesystem::path>& files) {
  std::vector<InkGrid> pages;
  for (const auto& file : files) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    pages.push_back(ink_of(surface));
    cairo_surface_destroy(surface);
  }
  return pages;
}

}  // namespace

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

PeerRun mutool_pages(const std::filesystem::path& package, const std::filesystem::path& scratch) {
  const auto folder = scratch / ("mutool-" + package.filename().string());
  std::filesystem::create_directories(folder);
  const auto named = folder / "package.xps";
  // copy_file would throw on an existing target, which is there when a package of the same file
  // name was rendered into this scratch folder before.
  std::filesystem::copy_file(package, named, std::filesystem::copy_options::overwrite_existing);
  const auto log = folder / "log.txt";
  const std::string command = "mutool draw -q -r " + std::to_string(kDpi) + " -o '" + (folder / "p%d.png").string() +
                              "' '" + named.string() + "' > '" + log.string() + "' 2>&1";
  PeerRun run;
  // The exit status adds a line of its own, so a failed run is reported even when no line of the
  // log contains "error".
  if (std::system(command.c_str()) != 0) run.errors = "mutool failed\n";
  run.errors += error_lines(log);
  run.pages = pages_of(pngs_in_order(folder, "p"));
  return run;
}

PeerRun xpstopng_pages(const std::filesystem::path& package, const std::filesystem::path& scratch) {
  const auto folder = scratch / ("xpstopng-" + package.filename().string());
  std::filesystem::create_directories(folder);
  const auto named = folder / "package.xps";
  std::filesystem::copy_file(package, named, std::filesystem::copy_options::overwrite_existing);
  const auto log = folder / "log.txt";
  const std::string command = "xpstopng -r " + std::to_string(kDpi) + " '" + named.string() + "' '" +
                              (folder / "p").string() + "' > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  PeerRun run;
  run.errors = error_lines(log);
  if (status != 0) run.errors += "xpstopng ended with status " + std::to_string(status) + "\n";
  run.pages = pages_of(pngs_in_order(folder, "p-"));
  return run;
}

InkGrid svg_ink(const std::string& svg, double width, double height) {
  // Page units are 1/96 inch: 800 x 600 becomes 200 x 150 pixels at 24 dpi. The minimum of 1 keeps
  // a tiny page from getting a surface without pixels.
  const int pixel_width = std::max(1, static_cast<int>(width * kDpi / 96)), pixel_height = std::max(1, static_cast<int>(height * kDpi / 96));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixel_width, pixel_height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  // SVG that cannot be parsed gives no handle; the sheet then stays white and its grid empty.
  if (handle) {
    const RsvgRectangle viewport{0, 0, static_cast<double>(pixel_width), static_cast<double>(pixel_height)};
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
    g_object_unref(handle);
  }
  if (error) g_error_free(error);
  InkGrid grid = ink_of(surface);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return grid;
}

std::size_t inked_cells(const InkGrid& grid) { return std::count(grid.cells.begin(), grid.cells.end(), true); }

double ink_iou(const InkGrid& a, const InkGrid& b) {
  std::size_t both = 0, either = 0;
  // Each true condition adds 1: grids sharing 3 cells, with a fourth inked in only one of them,
  // score 3 / 4 = 0.75.
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    both += a.cells[i] && b.cells[i];
    either += a.cells[i] || b.cells[i];
  }
  return either == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(either);
}

}  // namespace tavro::converter::testing
