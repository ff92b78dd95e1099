#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/svg/page_svg.hpp"
#include "core/support/utf.hpp"
#include "core/tests/raster_compare.hpp"
#include "glyph_ink.hpp"
#include "pdf/document.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

using tavro::testing::GrayImage;
using testing::glyph_columns;
using testing::ink_centre;

// A page unit is a pixel at 96 dpi.
constexpr double kWidth = 800, kHeight = 200;
constexpr double kFontSize = 14;
// How far a glyph's ink may lie from the page SVG's, in pixels: the peers draw the standard fonts in
// other fonts than the page SVG's and squeeze their glyphs into the advances, so each glyph's ink shifts
// within its place; the sheet's own font they draw as the page SVG does.
constexpr double kMostShift = 2.5, kMostOwnFontShift = 0.5;
constexpr const char* kLine = "Cotas do alçado norte: 1250 x 3400 mm, corte A-A e pormenor 7 da folha 12";

// A line of text across the sheet, its baseline on a pixel row; in the sheet's DejaVu Sans when the
// font is given, else in the standard font of the family. With advances, each character is at an
// advance of its own, unlike any font's.
Page sheet_with_a_long_line(const char* family, const std::vector<std::uint8_t>* font, bool advances) {
  Text text;
  text.text = kLine;
  text.font_family = family;
  text.x = 20;
  text.y = 150;
  text.font_size = kFontSize;
  text.fill = {0, 0, 0, 1};
  for (const char32_t c : utf8_to_code_points(text.text))
    if (advances) text.advances.push_back(c == ' ' ? 90 : 48 + static_cast<double>(c % 7) * 4);
  Page page;
  page.name = "Texto";
  page.width = kWidth;
  page.height = kHeight;
  if (font) {
    text.font_uri = "Fonts/sans.ttf";
    page.resources = {{"Fonts/sans.ttf", SharedBytes(*font), "font/ttf", ResourceKind::Font}};
  }
  page.primitives = {text};
  return page;
}

// poppler and mupdf draw every glyph of the exported line where the page SVG puts it, as near at the far
// end of the sheet as at its start, and on the same baseline, in a standard font as in the sheet's own,
// at the text's advances or, where it gives none, at those of the system's font the page SVG is drawn in;
// and pdftotext reads a standard font's line as it is, without spaces where its advances differ from
// the standard font's.
TEST(VectorTextPeers, EveryGlyphLandsWhereThePageSvgPutsIt) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<std::uint8_t> font{std::istreambuf_iterator<char>(in), {}};
  if (font.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  struct Case {
    const char* name;
    Page page;
    double most_shift;  // in pixels
    // Whether pdftotext reads the line's words as they are: not where the sheet's glyphs stand apart at
    // the text's advances, whose gaps it reads as spaces (as it does in a source drawn so).
    bool words_whole;
  };
  const Case cases[] = {
      {"standard sans-serif font at the text's advances", sheet_with_a_long_line("Arial", nullptr, true), kMostShift,
       true},
      {"standard serif font at the text's advances", sheet_with_a_long_line("Times New Roman", nullptr, true),
       kMostShift, true},
      {"standard sans-serif font without advances", sheet_with_a_long_line("Arial", nullptr, false), kMostShift, true},
      {"standard serif font without advances", sheet_with_a_long_line("'Times New Roman', serif", nullptr, false),
       kMostShift, true},
      {"standard monospace font without advances", sheet_with_a_long_line("Courier New", nullptr, false), kMostShift,
       true},
      {"sheet's font at the text's advances", sheet_with_a_long_line("DejaVu Sans", &font, true), kMostOwnFontShift,
       false},
      {"sheet's font at its own advances", sheet_with_a_long_line("DejaVu Sans", &font, false), kMostOwnFontShift,
       true},
  };
  const fixtures::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = std::make_shared<Document>();
    document->pages = {c.page};
    const auto vector = write_pdf(document, std::nullopt);
    ASSERT_TRUE(vector);
    const auto path = dir.write("vector.pdf", *vector);
    if (c.words_whole) EXPECT_EQ(testing::pdftotext(path), std::string(kLine) + "\n\n\f");
    const std::pair<const char*, GrayImage> peers[] = {{"poppler", gray(testing::render_pdf_page(path, 1, 96))},
                                                       {"mupdf", gray(testing::render_with_mupdf(path, 1, 96))}};
    for (const auto& [peer, theirs] : peers) {
      SCOPED_TRACE(peer);
      const GrayImage ours =
          tavro::testing::render_svg_gray_at(page_to_svg(c.page, false), theirs.width, theirs.height, 1);
      const auto glyphs = glyph_columns(theirs);
      ASSERT_GE(glyphs.size(), 30u);
      for (const auto& columns : glyphs) {
        const auto [x, y] = ink_centre(ours, columns);
        const auto [peer_x, peer_y] = ink_centre(theirs, columns);
        EXPECT_NEAR(x, peer_x, c.most_shift) << "glyph at column " << columns.first;
        EXPECT_NEAR(y, peer_y, c.most_shift) << "glyph at column " << columns.first;
      }
    }
  }
}

}  // namespace
}  // namespace tavro::pdf
