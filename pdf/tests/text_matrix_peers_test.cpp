#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/svg/page_svg.hpp"
#include "core/tests/raster_compare.hpp"
#include "glyph_ink.hpp"
#include "pdf/document.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

using tavro::testing::GrayImage;

// A page unit is a pixel at 96 dpi.
constexpr int kWidth = 400, kHeight = 300;
constexpr double kAnchorX = 200, kAnchorY = 150;
// Both renderers draw the same font, so their inks meet within a pixel or two.
constexpr int kTolerance = 2;
constexpr double kLeastOverlap = 0.9;

// The linear map taken about the text's anchor, so that every case starts the text there.
Matrix about_anchor(double a, double b, double c, double d) {
  return {a, b, c, d, kAnchorX - a * kAnchorX - c * kAnchorY, kAnchorY - b * kAnchorX - d * kAnchorY};
}

// "Fg" in the sheet's DejaVu Sans, its g placed well after the font's own advance, under the matrix;
// in a group of that matrix too when the group is the one that flips.
Page sheet_with_text(const std::vector<std::uint8_t>& font, const Matrix& text_matrix, const Matrix& group) {
  Text text;
  text.text = "Fg";
  text.font_family = "DejaVu Sans";
  text.font_uri = "Fonts/sans.ttf";
  text.x = kAnchorX;
  text.y = kAnchorY;
  text.font_size = 60;
  text.fill = {0, 0, 0, 1};
  text.advances = {90};
  text.matrix = text_matrix;
  Page page;
  page.name = "Texto";
  page.width = kWidth;
  page.height = kHeight;
  page.primitives = {Group{{text}, group}};
  page.resources = {{"Fonts/sans.ttf", SharedBytes(font), "font/ttf", ResourceKind::Font}};
  return page;
}

GrayImage svg_of(const Page& page) { return tavro::testing::render_svg_gray(page_to_svg(page, false), kWidth, kHeight); }

// The exported page as poppler and as mupdf draw it.
std::vector<GrayImage> pdf_renders(const Page& page, const fixtures::ScratchDir& dir) {
  auto document = std::make_shared<Document>();
  document->pages = {page};
  const auto bytes = write_pdf(document, std::nullopt);
  if (!bytes) return {{}};
  const auto path = dir.write("text.pdf", *bytes);
  return {gray(testing::render_pdf_page(path, 1, 96)), gray(testing::render_with_mupdf(path, 1, 96))};
}

void expect_drawn_as(const GrayImage& svg, const Page& page, const fixtures::ScratchDir& dir) {
  for (const GrayImage& render : pdf_renders(page, dir))
    EXPECT_GE(tavro::testing::ink_overlap(svg, render, kTolerance), kLeastOverlap);
}

// Poppler and mupdf draw the exported text where the page SVG does, under matrices that mirror, skew
// or squeeze it, each glyph at the text's advance along the text's own x axis.
TEST(PdfTextMatrixPeers, ExportedTextDrawsAsThePageSvgUnderEveryMatrix) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<std::uint8_t> font{std::istreambuf_iterator<char>(in), {}};
  if (font.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  const Matrix flip_y{1, 0, 0, -1, 0, kHeight};
  struct Case {
    const char* name;
    Matrix text_matrix, group;
  };
  const Case cases[] = {
      {"mirrored in x", about_anchor(-1, 0, 0, 1), {}},
      {"mirrored in y", about_anchor(1, 0, 0, -1), {}},
      {"mirrored in y by its group", {}, flip_y},
      {"skewed", about_anchor(1, 0, -0.6, 1), {}},
      {"squeezed", about_anchor(0.5, 0, 0, 1.6), {}},
      {"turned a quarter", about_anchor(0, 1, -1, 0), {}},
      {"turned and squeezed", about_anchor(0, 0.5, -1.5, 0), {}},
  };
  const fixtures::ScratchDir dir;
  const GrayImage plain = svg_of(sheet_with_text(font, {}, {}));
  expect_drawn_as(plain, sheet_with_text(font, {}, {}), dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = sheet_with_text(font, c.text_matrix, c.group);
    const GrayImage svg = svg_of(page);
    EXPECT_LT(tavro::testing::ink_overlap(svg, plain, kTolerance), 0.5) << "the matrix must move the ink";
    expect_drawn_as(svg, page, dir);
  }
}

}  // namespace
}  // namespace tavro::pdf
