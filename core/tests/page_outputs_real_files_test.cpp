#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "core/dwfx/package_reader.hpp"
#include "core/geometry/geom_bin.hpp"
#include "core/geometry/page_geometry.hpp"
#include "core/svg/page_svg.hpp"
#include "geom_bin_decoder.hpp"
#include "raster_compare.hpp"
#include "svg_render_check.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/real_files.hpp"

namespace tavro {
namespace {

// Every sheet of the real DWFx and XPS packages that open gives SVG that libxml2 parses and librsvg
// draws, and geometry whose geomBin decodes back record for record.
TEST(PageOutputsOnRealFiles, EverySheetGivesValidSvgAndGeometry) {
  REAL_FILES_OR_SKIP(real_files);
  std::size_t sheets = 0;
  for (const auto& entry : std::filesystem::directory_iterator(real_files)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".dwfx" && ext != ".xps" && ext != ".oxps") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const auto document = dwfx::read_dwfx(file);
    if (!document) continue;
    for (std::size_t i = 0; i < document->pages.size(); ++i) {
      SCOPED_TRACE(entry.path().filename().string() + ", sheet " + std::to_string(i));
      const Page& page = document->pages[i];
      for (bool raster : {false, true}) {
        const auto error = testing::svg_render_error(page_to_svg(page, raster));
        EXPECT_FALSE(error) << *error;
      }
      const PageGeometry geometry = page_geometry(page, 0.5);
      const auto decoded = testing::decode_geom_bin(encode_geom_bin(geometry));
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(*decoded, testing::rounded_to_geom_bin_precision(geometry));
      ++sheets;
    }
  }
  EXPECT_GT(sheets, 1u);
}

TEST(PageOutputsOnRealFiles, TyrannosaurusShowsItsWholeOutline) {
  REAL_FILES_OR_SKIP(real_files);
  std::ifstream file(real_files / "dwfx-tyrannosaurus.dwfx", std::ios::binary);
  const auto document = dwfx::read_dwfx(file);
  ASSERT_TRUE(document) << document.error().message();
  const Page& page = document->pages.at(0);
  const PageGeometry geometry = page_geometry(page, 0);
  std::size_t shapes = 0;
  GeomBox extent{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const GeomPrimitive& record : geometry.prims) {
    const auto* shape = std::get_if<GeomShape>(&record);
    if (!shape) continue;
    ++shapes;
    extent = {std::min(extent[0], shape->bbox[0]), std::min(extent[1], shape->bbox[1]),
              std::max(extent[2], shape->bbox[2]), std::max(extent[3], shape->bbox[3])};
  }
  EXPECT_GE(shapes, 263u);
  // The outline spreads over most of the A1 sheet and stays on it.
  EXPECT_GT(extent[2] - extent[0], page.width / 2);
  EXPECT_GT(extent[3] - extent[1], page.height / 2);
  EXPECT_GE(extent[0], -1);
  EXPECT_LE(extent[2], page.width + 1);
  const std::string svg = page_to_svg(page, false);
  EXPECT_NE(svg.find("viewBox=\"0 0 "), std::string::npos);
}

// Drawing resolution of both pictures: 48 pixels per inch, half a page unit a pixel.
constexpr int kDotsPerInch = 48;
// How far two drawings of one line may lie apart, in pixels: anti-aliasing and rounding.
constexpr int kTolerancePixels = 2;

// The sheet as mutool draws it, in grey, or nothing when mutool fails.
std::optional<testing::GrayImage> mutool_drawing(const std::filesystem::path& xps, std::size_t page,
                                                 const std::filesystem::path& out) {
  const std::string command = "mutool draw -q -r " + std::to_string(kDotsPerInch) + " -c gray -o '" + out.string() +
                              "' '" + xps.string() + "' " + std::to_string(page) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return testing::read_pgm(out);
}

// Every sheet of every real XPS-family package, drawn from our SVG by librsvg, against mutool's drawing of
// the same page. Texts are drawn by librsvg in a system font instead of the embedded one, so sheets of
// text agree less than sheets of lines. The least overlap each sheet must reach, as measured, less a margin:
struct ExpectedOverlap {
  const char* file;
  std::size_t sheets;
  std::vector<double> least;
};

TEST(PageOutputsOnRealFiles, EverySheetOverlapsMutoolsDrawing) {
  REAL_FILES_OR_SKIP(real_files);
  if (std::system("mutool -v >/dev/null 2>&1") != 0) SKIP_OR_FAIL_UNDER_CI("mutool is not installed");
  // Word spaces are drawn, so lines of text in the wider system font run on past mutool's:
  // measured 1.000; 0.868, 0.869, 0.867, 0.871; 1.000, 1.000, 0.829, 1.000, then 0.829 and 0.830 by turns,
  // 1.000; 0.976.
  const std::vector<ExpectedOverlap> expected = {
      {"dwfx-tyrannosaurus.dwfx", 1, {0.95}},
      {"oxps-4-pages.oxps", 4, {0.84, 0.84, 0.84, 0.84}},
      {"xps-4-docs-13-pages.xps", 13, {0.95, 0.95, 0.8, 0.95, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.95}},
      {"xps-zip-data-descriptor.xps", 1, {0.95}},
  };
  const fixtures::ScratchDir scratch;
  for (const ExpectedOverlap& file : expected) {
    SCOPED_TRACE(file.file);
    const std::filesystem::path source = real_files / file.file;
    std::ifstream input(source, std::ios::binary);
    const auto document = dwfx::read_dwfx(input);
    ASSERT_TRUE(document) << document.error().message();
    ASSERT_EQ(document->pages.size(), file.sheets);
    // mutool reads a DWFx only under an XPS name.
    const std::filesystem::path xps = scratch.path() / (source.stem().string() + ".xps");
    std::filesystem::copy_file(source, xps, std::filesystem::copy_options::overwrite_existing);
    for (std::size_t i = 0; i < file.sheets; ++i) {
      SCOPED_TRACE("sheet " + std::to_string(i + 1));
      const auto theirs = mutool_drawing(xps, i + 1, scratch.path() / "page.pgm");
      ASSERT_TRUE(theirs);
      const Page& page = document->pages[i];
      const auto ours =
          testing::render_svg_gray(page_to_svg(page, true, theirs->width / page.width), theirs->width, theirs->height);
      const double overlap = testing::ink_overlap(ours, *theirs, kTolerancePixels);
      EXPECT_GE(overlap, file.least[i]);
    }
  }
}

}  // namespace
}  // namespace tavro
