#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/svg/page_svg.hpp"
#include "core/support/utf.hpp"
#include "core/tests/raster_compare.hpp"
#include "glyph_ink.hpp"
#include "pdf/document.hpp"
#include "pdf-reader/embedded_font/cff_sfnt.hpp"
#include "pdf-reader/embedded_font/free_type_program.hpp"
#include "pdf-reader/embedded_font/outline_cff.hpp"
#include "pdf-reader/embedded_font/sfnt_cmap.hpp"
#include "pdf/raster/sheet_fonts.hpp"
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

// A line of text across the sheet, its baseline on a pixel row unless told; in the sheet's font (DejaVu
// Sans) when one is given, else in the standard font of the family. With advances, each character is at an
// advance of its own, unlike any font's.
Page sheet_with_a_long_line(const char* family, const std::vector<std::uint8_t>* font, bool advances,
                            double baseline = 150) {
  Text text;
  text.text = kLine;
  text.font_family = family;
  text.x = 20;
  text.y = baseline;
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

// The line's glyphs of a TrueType font as an OpenType font of CFF outlines, as the PDF import makes its
// stand-ins.
std::vector<std::uint8_t> cff_font_of(const std::vector<std::uint8_t>& truetype) {
  pdf_reader::FreeTypeProgram face(truetype);
  if (!face.loaded() || !face.select(FT_ENCODING_UNICODE)) return {};
  std::vector<FT_UInt> glyphs{0};
  std::vector<pdf_reader::CodePair> pairs;
  std::unordered_map<std::uint32_t, double> widths;  // by glyph, in thousandths of the em
  for (const char32_t c : utf8_to_code_points(kLine)) {
    const FT_UInt glyph = face.glyph(c);
    if (glyph == 0 || std::find(glyphs.begin(), glyphs.end(), glyph) != glyphs.end()) continue;
    FT_Load_Glyph(face.face(), glyph, FT_LOAD_NO_SCALE);
    widths[static_cast<std::uint32_t>(glyphs.size())] =
        static_cast<double>(face.face()->glyph->metrics.horiAdvance) * 1000 / face.face()->units_per_EM;
    pairs.push_back({c, static_cast<std::uint16_t>(glyphs.size())});
    glyphs.push_back(glyph);
  }
  const auto cff = pdf_reader::outlines_to_cff(face.face(), glyphs, "DejaVuSansCff");
  const auto wrapped = cff ? pdf_reader::wrap_cff_program(*cff, widths, 0) : std::nullopt;
  const auto program = wrapped ? pdf_reader::add_unicode_cmap(wrapped->program, pairs, "DejaVu Sans Cff") : std::nullopt;
  return program.value_or(std::vector<std::uint8_t>{});
}

// poppler draws the glyphs of a sheet's font of CFF outlines in the exported PDF as it draws them in the
// page SVG that librsvg writes as a PDF: the same shapes on the same pixels, not hinted otherwise.
TEST(VectorTextPeers, CffOutlinesDrawAsInThePageSvg) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<std::uint8_t> font = cff_font_of({std::istreambuf_iterator<char>(in), {}});
  if (font.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  // The baseline off the pixel edges, where the page SVG's PDF, of a page height in float precision,
  // and the export would round it apart.
  Page page = sheet_with_a_long_line("DejaVu Sans Cff", &font, false, 150.3);
  page.resources.front().mime = "font/otf";
  auto document = std::make_shared<Document>();
  document->pages = {page};
  const auto vector = write_pdf(document, std::nullopt);
  ASSERT_TRUE(vector);
  const fixtures::ScratchDir dir;
  const auto vector_path = dir.write("vector.pdf", *vector);
  const auto svg_path = dir.path() / "svg.pdf";
  {
    const SheetFonts fonts(page.resources);
    ASSERT_EQ(fonts.loaded(), 1u);
    ASSERT_TRUE(tavro::testing::write_svg_as_pdf(page_to_svg(page, false), svg_path));
  }
  const GrayImage exported = gray(testing::render_pdf_page(vector_path, 1, 96));
  const GrayImage svg = gray(testing::render_pdf_page(svg_path, 1, 96));
  EXPECT_GE(tavro::testing::ink_iou(exported, svg), 0.95);
}

}  // namespace
}  // namespace tavro::pdf
