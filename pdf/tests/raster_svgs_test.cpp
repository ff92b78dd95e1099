#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/svg/page_svg.hpp"
#include "pdf/raster/svg_raster.hpp"
#include "pdf/raster_export.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/image_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

Line line(double x1, double y1, double x2, double y2, Color color, double width = 1.5) {
  return Line{{.dash = {}, .color = color, .width = width}, x1, y1, x2, y2};
}

// Lines fanned over the sheet in colours that overlap one another, so that a line drawn out of order
// changes pixels.
std::vector<Primitive> fan(int count, double shift) {
  std::vector<Primitive> lines;
  for (int i = 0; i < count; ++i) {
    const Color color{(i * 37 % 256) / 255.0, (i * 91 % 256) / 255.0, (i * 13 % 256) / 255.0, i % 3 == 0 ? 0.5 : 1};
    lines.push_back(line(shift + i * 3, 0, 120 - shift - i * 2, 80, color, 1 + i % 4));
  }
  return lines;
}

ClipGroup clipped(std::vector<Primitive> children, Matrix matrix) {
  ClipGroup group;
  group.children = std::move(children);
  group.clip = std::vector<PathCommand>{MoveTo{5, 5}, LineTo{70, 10}, LineTo{60, 60}, LineTo{8, 50}, ClosePath{}};
  group.matrix = matrix;
  return group;
}

Path gradient_square(double x) {
  Path path;
  path.commands = {MoveTo{x, 40}, LineTo{x + 20, 40}, LineTo{x + 20, 60}, LineTo{x, 60}, ClosePath{}};
  path.fill_gradient = LinearGradient{{{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, x, 0, x + 20, 0, true};
  return path;
}

Page sheet_of(std::vector<Primitive> primitives) {
  Page page;
  page.name = "Planta";
  page.width = 120;
  page.height = 80;
  page.primitives = std::move(primitives);
  page.resources = {{"foto",
                     SharedBytes(fixtures::png_file({.width = 2, .height = 1, .samples = {0, 0, 255, 255, 0, 0}})),
                     "image/png", ResourceKind::Image}};
  return page;
}

// Start tags in the text, as librsvg counts loaded elements.
std::ptrdiff_t elements_of(const std::string& svg) {
  const std::regex start_tag("<[a-zA-Z]");
  return std::distance(std::sregex_iterator(svg.begin(), svg.end(), start_tag), std::sregex_iterator());
}

// The ids a document names through url(#…) that it does not define.
std::set<std::string> undefined_names(const std::string& svg) {
  std::set<std::string> named;
  const std::regex url("url\\(#([^)]+)\\)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), url); it != std::sregex_iterator(); ++it)
    named.insert((*it)[1]);
  std::erase_if(named, [&](const std::string& id) { return svg.find("id=\"" + id + "\"") != std::string::npos; });
  return named;
}

// The 120 x 80 sheet at scale pixels a unit.
Result<DeflatedRaster, RasterFailure> raster_of(const RasterSvgs& svgs, std::uint32_t scale) {
  auto parsed = parse_sheet(svgs);
  if (!parsed) return fail(std::move(parsed).error());
  BandBuffers buffers;
  return rasterize_svg(svgs, *parsed, 120 * scale, 80 * scale, static_cast<float>(scale), buffers);
}

// A sheet cut into documents of a few elements each, at the top level or inside a group longer than a
// document, draws the same pixels as its one document, in one band or in many; each document is within the limit and defines
// what it names, and the one document of a sheet that fits is the page SVG itself.
TEST(RasterSvgs, SheetsCutIntoDocumentsDrawTheSamePixelsAsOne) {
  Group outer;
  outer.matrix = {1, 0, 0, 1, 4, -3};
  outer.children = fan(6, 0);
  outer.children.push_back(clipped(fan(20, 10), {0.5, 0.2, -0.2, 0.9, 30, 5}));
  outer.children.push_back(gradient_square(80));
  for (Primitive& p : fan(6, 30)) outer.children.push_back(std::move(p));
  std::vector<Primitive> images = fan(4, 5);
  for (int i = 0; i < 6; ++i) {
    images.push_back(Image{"foto", 10.0 + i * 15, 10, 12, 6, {}});
    images.push_back(line(0, i * 10, 120, 80 - i * 10, {0, 0, 0, 1}));
  }
  struct Case {
    const char* name;
    Page sheet;
    std::size_t limit, least_documents;
  };
  const Case cases[] = {
      {"top-level lines", sheet_of(fan(40, 0)), 12, 5},
      {"a clipped, turned group longer than a document", sheet_of({line(0, 0, 120, 80, {0, 0, 0, 1}, 6),
                                                                    clipped(fan(30, 0), {2, 0.3, 0, 1.5, -20, -10})}),
       14, 3},
      {"a clip inside a group, both cut", sheet_of({outer, gradient_square(10), gradient_square(40)}), 10, 4},
      {"an image shown in several documents", sheet_of(images), 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto one = page_to_raster_svgs(c.sheet, 1, kMaxSvgElements);
    ASSERT_EQ(one.documents.size(), 1u);
    EXPECT_EQ(one.documents.front(), page_to_svg(c.sheet, true));
    const auto parts = page_to_raster_svgs(c.sheet, 1, c.limit);
    EXPECT_GE(parts.documents.size(), c.least_documents);
    for (const std::string& part : parts.documents) {
      EXPECT_LE(elements_of(part), static_cast<std::ptrdiff_t>(c.limit)) << part;
      EXPECT_TRUE(undefined_names(part).empty()) << part;
    }
    for (const std::uint32_t scale : {2, 24}) {
      const auto whole = raster_of(one, scale);
      const auto cut = raster_of(parts, scale);
      ASSERT_TRUE(whole && cut);
      EXPECT_TRUE(whole->samples == cut->samples) << "at scale " << scale;
    }
  }
}

// Whether any of the documents holds the element.
bool any_holds(const RasterSvgs& svgs, const std::string& tag) {
  return std::any_of(svgs.documents.begin(), svgs.documents.end(),
                     [&](const std::string& svg) { return svg.find(tag) != std::string::npos; });
}

// The writer says what the sheet's documents draw, cut or whole (a markup's label, text inside a group,
// an image cut into a later document): a sheet of shapes and images is drawn alongside other sheets,
// one with text left as text one at a time. Text too large to draw, and an image whose picture is
// missing (a grey box), draw neither.
TEST(RasterSvgs, TheWriterTellsWhetherASheetDrawsTextOrImages) {
  const auto text = [](double x, double font_size) {
    Text t;
    t.text = "Cota 12";
    t.x = x;
    t.y = 40;
    t.font_size = font_size;
    return t;
  };
  Group turned;
  turned.matrix = {0, 1, -1, 0, 100, 0};
  turned.children = fan(3, 0);
  turned.children.push_back(text(10, 8));
  Page marked = sheet_of(fan(3, 0));
  marked.markups.push_back(CommentMarkup{.text = "rever", .x = 20, .y = 20, .color = {1, 0, 0, 1}});
  std::vector<Primitive> late_image = fan(12, 0);
  late_image.push_back(Image{"foto", 10, 10, 12, 6, {}});
  struct Case {
    const char* name;
    Page sheet;
    SvgContent content;
  };
  const Case cases[] = {
      {"shapes, clips and gradients", sheet_of({clipped(fan(8, 0), {1, 0, 0, 1, 0, 0}), gradient_square(10)}), {}},
      {"text in a turned group", sheet_of({turned}), {.text = true}},
      {"a markup's label", marked, {.text = true}},
      {"an image after many lines", sheet_of(late_image), {.images = true}},
      {"text too large to draw", sheet_of({line(0, 0, 9, 9, {0, 0, 0, 1}), text(0, 1e6)}), {}},
      {"an image without its picture", sheet_of({Image{"missing", 0, 0, 9, 9, {}}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t limit : {kMaxSvgElements, std::size_t{6}}) {
      const RasterSvgs svgs = page_to_raster_svgs(c.sheet, 2, limit);
      EXPECT_EQ(svgs.content.text, c.content.text);
      EXPECT_EQ(svgs.content.images, c.content.images);
      EXPECT_EQ(svgs.content.text, any_holds(svgs, "<text"));
      EXPECT_EQ(svgs.content.images, any_holds(svgs, "<image"));
      EXPECT_EQ(drawn_alongside_others(svgs), !c.content.text);
    }
  }
}

// A sheet of more lines than librsvg loads in one document is drawn to its last lines: the many black
// ones on the left, then a few hundred red ones on the right.
TEST(RasterSvgs, ASheetOverLibrsvgsLimitIsDrawnToItsLastLines) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A million lines take minutes and gigabytes under the sanitizers; the cut itself is checked above.
  GTEST_SKIP() << "a sheet of a million lines is drawn by optimised builds only";
#endif
  Page page;
  page.width = 200;
  page.height = 100;
  page.primitives.reserve(kMaxSvgElements + 300);
  for (std::size_t i = 0; i < kMaxSvgElements; ++i) page.primitives.push_back(line(10, 10, 40, 90, {0, 0, 0, 1}, 4));
  for (int i = 0; i < 300; ++i) page.primitives.push_back(line(150 + i / 10.0, 10, 150 + i / 10.0, 90, {1, 0, 0, 1}));
  Document document;
  document.pages.push_back(std::move(page));
  const auto raster = export_raster_pdf(std::make_shared<const Document>(std::move(document)), 96, std::nullopt);
  ASSERT_TRUE(raster) << raster.error();

  fixtures::ScratchDir dir;
  const auto pdf = dir.path() / "many-lines.pdf";
  testing::write_file(pdf, *raster);
  const auto picture = testing::render_pdf_page(pdf, 1, 96);
  ASSERT_EQ(picture.width, 200);
  const auto grey_at = [&](int x, int y) { return picture.pixels[std::size_t(y) * picture.width + x]; };
  EXPECT_LT(grey_at(25, 50), 30);  // black
  for (int x : {151, 160, 178}) {
    EXPECT_GT(grey_at(x, 50), 50) << x;  // red, not black
    EXPECT_LT(grey_at(x, 50), 110) << x;
  }
  EXPECT_EQ(grey_at(100, 50), 255);
}

}  // namespace
}  // namespace tavro::pdf
