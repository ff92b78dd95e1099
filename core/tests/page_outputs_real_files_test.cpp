#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/dwfx/package_reader.hpp"
#include "core/geometry/geom_bin.hpp"
#include "core/geometry/page_geometry.hpp"
#include "core/svg/page_svg.hpp"
#include "geom_bin_decoder.hpp"
#include "svg_render_check.hpp"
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

}  // namespace
}  // namespace tavro
