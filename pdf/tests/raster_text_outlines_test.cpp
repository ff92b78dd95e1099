#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>
#include <vector>

#include "core/support/utf.hpp"
#include "core/svg/page_svg.hpp"
#include "core/tests/raster_compare.hpp"
#include "pdf/raster/sheet_fonts.hpp"
#include "pdf/raster/svg_raster.hpp"
#include "pdf/raster/text_outlines.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/image_files.hpp"

namespace tavro::pdf {
namespace {

constexpr double kScale = 2;
constexpr int kWidth = 800, kHeight = 480;

Text text_at(std::string characters, double x, double y, double size) {
  Text text;
  text.text = std::move(characters);
  text.x = x;
  text.y = y;
  text.font_size = size;
  text.fill = {0, 0, 0, 1};
  return text;
}

// Texts in the sheet's own font (each character at its own advance) and in system faces the sheet
// does not carry (laid out by the font's advances), upright, rotated and mirrored; one of them shift
// units to the right.
Page sheet_of_texts(const std::vector<std::uint8_t>& font, double shift = 0) {
  Text spaced = text_at("Cotas 1250 x 3400 mm, corte A-A", 20, 40, 16);
  spaced.font_family = "DejaVu Sans";
  spaced.font_uri = "Fonts/sans.ttf";
  std::size_t k = 0;
  for (const char32_t c : utf8_to_code_points(spaced.text))
    spaced.advances.push_back(c == ' ' ? 40 : k++ % 2 ? 55 : 68);
  Text rotated = spaced;
  rotated.matrix = {std::cos(0.5), std::sin(0.5), -std::sin(0.5), std::cos(0.5), 60, 70};
  rotated.x = rotated.y = 0;
  Text mirrored = text_at("Alçado norte, folha 12", 0, 0, 18);
  mirrored.font_family = "DejaVu Serif";
  mirrored.matrix = {-1, 0, 0, 1, 380, 200};
  Text serif = text_at("Pormenor 7: AV To Wa", 20 + shift, 190, 20);
  serif.font_family = "DejaVu Serif";
  Text bold = text_at("Legenda  (escala 1:50)", 20, 225, 14);
  bold.font_family = "DejaVu Sans Bold";
  Page page;
  page.name = "Textos";
  page.width = kWidth / kScale;
  page.height = kHeight / kScale;
  page.primitives = {spaced, rotated, mirrored, serif, bold};
  page.resources = {{"Fonts/sans.ttf", SharedBytes(font), "font/ttf", ResourceKind::Font}};
  return page;
}

std::vector<std::uint8_t> dejavu_sans() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The outlined texts draw the glyphs librsvg lays out for the page SVG's texts: within a pixel, ink
// for ink (only the rasterisers' anti-aliasing and hinting differ), and no text is left to lay out.
TEST(RasterTextOutlines, OutlinedGlyphsLandWhereLibrsvgDrawsTheText) {
  const auto font = dejavu_sans();
  if (font.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  const Page page = sheet_of_texts(font);
  const RasterSvgs as_text = page_to_raster_svgs(page, kScale, kMaxSvgElements);
  ASSERT_TRUE(as_text.content.text);
  RasterSvgs outlined = as_text;
  outline_texts(outlined, page.resources);
  EXPECT_FALSE(outlined.content.text);
  EXPECT_EQ(outlined.documents.front().find("<text"), std::string::npos);

  const auto text_drawing = [&] {
    const SheetFonts fonts(page.resources);
    return testing::render_svg_gray_at(as_text.documents.front(), kWidth, kHeight, kScale);
  }();
  const auto outline_drawing = testing::render_svg_gray_at(outlined.documents.front(), kWidth, kHeight, kScale);
  EXPECT_GE(testing::ink_overlap(text_drawing, outline_drawing, 1), 0.995);
  EXPECT_GE(testing::ink_iou(text_drawing, outline_drawing), 0.97);
}

// A text the reader does not know as the page SVG's stays a text, for librsvg to draw with the
// sheet's fonts; a comment that mentions a text is copied as it is, and entities are resolved.
TEST(RasterTextOutlines, ElementsThePageSvgDoesNotWriteAreKeptAsTheyAre) {
  RasterSvgs svgs;
  svgs.content.text = true;
  svgs.documents = {
      "<svg><!-- <text x=\"1\">no</text> --><text x=\"1\" y=\"2\" font-size=\"10\" bogus=\"1\">a</text>"
      "<text x=\"1\" y=\"5\" font-size=\"10\" font-family=\"sans-serif\" fill=\"#000000\">&amp;&#x41;</text></svg>"};
  outline_texts(svgs, {});
  const std::string& svg = svgs.documents.front();
  EXPECT_TRUE(svgs.content.text);
  EXPECT_NE(svg.find("<!-- <text x=\"1\">no</text> -->"), std::string::npos) << svg;
  EXPECT_NE(svg.find("bogus=\"1\">a</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<path fill-rule=\"nonzero\" fill=\"#000000\" transform=\"matrix("), std::string::npos) << svg;
}

// Once its outlines have made a document longer by the budget, its later texts stay texts.
TEST(RasterTextOutlines, TextsPastTheGrowthBudgetStayTexts) {
  const std::string text =
      "<text x=\"1\" y=\"5\" font-size=\"10\" font-family=\"sans-serif\" fill=\"#000000\">Cota</text>";
  RasterSvgs svgs;
  svgs.content.text = true;
  svgs.documents = {"<svg>" + text + text + "</svg>", "<svg>" + text + "</svg>"};
  outline_texts(svgs, {}, 0);
  EXPECT_TRUE(svgs.content.text);
  for (const std::string& document : svgs.documents) {
    EXPECT_NE(document.find("<path"), std::string::npos) << document;
    EXPECT_EQ(document.find("<path"), document.rfind("<path")) << document;
  }
  EXPECT_NE(svgs.documents.front().find(text), std::string::npos);
  EXPECT_EQ(svgs.documents.back().find(text), std::string::npos);
}

// The sheet of texts with pictures over it: an RGB and a translucent PNG, a mirrored one and a CMYK JPEG.
Page sheet_of_texts_and_images(const std::vector<std::uint8_t>& font, double shift) {
  Page page = sheet_of_texts(font, shift);
  std::vector<std::uint8_t> gradient;
  for (int i = 0; i < 16 * 16; ++i)
    gradient.insert(gradient.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7), std::uint8_t(128 + i / 2)});
  const auto image = [&](const char* name, std::vector<std::uint8_t> file, const char* mime) {
    page.resources.push_back({name, SharedBytes(std::move(file)), mime, ResourceKind::Image});
  };
  image("rgb", fixtures::png_file({.width = 2, .height = 1, .samples = {0, 0, 255, 255, 0, 0}}), "image/png");
  image("rgba", fixtures::png_file({.width = 16, .height = 16, .colour_type = 6, .samples = gradient}), "image/png");
  image("cmyk", fixtures::cmyk_jpeg(24, 12, 10, 200, 30, 0), "image/jpeg");
  page.primitives.push_back(Image{"rgb", 250 + shift, 10, 60, 30, {}});
  page.primitives.push_back(Image{"rgba", 20, 20, 200, 60, {}});
  page.primitives.push_back(Image{"rgba", 0, 0, 80, 80, {-1, 0, 0, 1, 390, 120}});
  page.primitives.push_back(Image{"cmyk", 240, 150, 120, 60, {}});
  return page;
}

DeflatedRaster raster_of(const Page& page) {
  RasterSvgs svgs = page_to_raster_svgs(page, kScale, kMaxSvgElements);
  outline_texts(svgs, page.resources);
  EXPECT_TRUE(drawn_alongside_others(svgs));
  auto parsed = parse_sheet(svgs);
  BandBuffers buffers;
  auto raster = rasterize_svg(svgs, *parsed, kWidth, kHeight, kScale, buffers);
  EXPECT_TRUE(raster);
  return raster ? std::move(*raster) : DeflatedRaster{};
}

// Sheets of outlined text and pictures are drawn on several threads at once, each to the pixels it
// has drawn alone.
TEST(RasterTextOutlines, SheetsDrawnAtOnceHaveThePixelsOfOneDrawnAlone) {
  const auto font = dejavu_sans();
  if (font.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  constexpr std::size_t kThreads = 6;
  std::vector<Page> sheets;
  for (std::size_t i = 0; i < kThreads; ++i) sheets.push_back(sheet_of_texts_and_images(font, 7.3 * i));
  std::vector<DeflatedRaster> alone;
  for (const Page& sheet : sheets) alone.push_back(raster_of(sheet));
  std::vector<DeflatedRaster> together(kThreads);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] { for (int round = 0; round < 4; ++round) together[i] = raster_of(sheets[i]); });
  }
  for (std::size_t i = 0; i < kThreads; ++i) EXPECT_EQ(together[i].samples, alone[i].samples) << "sheet " << i;
}

}  // namespace
}  // namespace tavro::pdf
