#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/svg/page_svg.hpp"
#include "core/tests/raster_compare.hpp"
#include "core/support/utf.hpp"
#include "pdf/document.hpp"
#include "pdf/raster/sheet_fonts.hpp"
#include "pdf/raster_export.hpp"
#include "glyph_ink.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

using tavro::testing::GrayImage;
using testing::glyph_columns;
using testing::ink_centre;

// No whole number of pixels either way at 96 dpi, so the peers round the page's size in pixels.
constexpr double kWidth = 800.4, kHeight = 200.45;
constexpr double kFontSize = 14;
// How far a glyph may lie from where the peer draws it, in pixels: mupdf places glyphs to a quarter
// of a pixel across the line.
constexpr double kMostShift = 0.5;

// A line of text across the sheet in the sheet's DejaVu Sans, each character at an advance of its
// own rather than the font's, its baseline on a pixel row (where mupdf leaves it).
Page sheet_with_a_long_line(const std::vector<std::uint8_t>& font) {
  Text text;
  text.text = "Cotas do alçado norte: 1250 x 3400 mm, corte A-A e pormenor 7 da folha 12";
  text.font_family = "DejaVu Sans";
  text.font_uri = "Fonts/sans.ttf";
  text.x = 20;
  text.y = 150;
  text.font_size = kFontSize;
  text.fill = {0, 0, 0, 1};
  std::size_t k = 0;
  for (const char32_t c : utf8_to_code_points(text.text)) text.advances.push_back(c == ' ' ? 90 : k++ % 2 ? 52 : 66);
  Page page;
  page.name = "Texto";
  page.width = kWidth;
  page.height = kHeight;
  page.primitives = {text};
  page.resources = {{"Fonts/sans.ttf", SharedBytes(font), "font/ttf", ResourceKind::Font}};
  return page;
}

// The raster export and the page SVG (drawn as the raster outputs draw it, at the peer's scale) put
// every glyph of a long line where mupdf draws the vector export's text: within a fraction of a pixel
// at the far end of the sheet as at its start, and on the same baseline. (mupdf draws an image pixel
// for pixel; poppler resamples a raster whose page is a fraction of a pixel larger.)
TEST(RasterTextPeers, EveryGlyphLandsWhereMupdfDrawsTheVectorExport) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<std::uint8_t> font{std::istreambuf_iterator<char>(in), {}};
  if (font.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  auto document = std::make_shared<Document>();
  document->pages = {sheet_with_a_long_line(font)};
  const fixtures::ScratchDir dir;
  const auto vector = write_pdf(document, std::nullopt);
  const auto raster = export_raster_pdf(document, 96, std::nullopt);
  ASSERT_TRUE(vector);
  ASSERT_TRUE(raster) << raster.error();
  const GrayImage theirs = gray(testing::render_with_mupdf(dir.write("vector.pdf", *vector), 1, 96));
  const SheetFonts fonts(document->pages.front().resources);
  const std::vector<std::pair<std::string, GrayImage>> ours = {
      {"raster export", gray(testing::render_with_mupdf(dir.write("raster.pdf", *raster), 1, 96))},
      {"page SVG", tavro::testing::render_svg_gray_at(page_to_svg(document->pages.front(), true), theirs.width,
                                                       theirs.height, 1)}};
  const auto glyphs = glyph_columns(theirs);
  ASSERT_GE(glyphs.size(), 30u);
  for (const auto& [output, drawn] : ours) {
    SCOPED_TRACE(output);
    ASSERT_EQ(drawn.width, theirs.width);
    ASSERT_EQ(drawn.height, theirs.height);
    for (const auto& columns : glyphs) {
      const auto [x, y] = ink_centre(drawn, columns);
      const auto [peer_x, peer_y] = ink_centre(theirs, columns);
      EXPECT_NEAR(x, peer_x, kMostShift) << "glyph at column " << columns.first;
      EXPECT_NEAR(y, peer_y, kMostShift) << "glyph at column " << columns.first;
    }
    EXPECT_GE(tavro::testing::ink_overlap(drawn, theirs, 1), 0.97);
  }
}

}  // namespace
}  // namespace tavro::pdf
