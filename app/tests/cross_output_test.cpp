#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <fstream>

#include <gtest/gtest.h>

#include "converter/write_dwfx.hpp"
#include "core/model/primitive_walk.hpp"
#include "core/support/replace_file.hpp"
#include "core/svg/page_svg.hpp"
#include "core/tests/raster_compare.hpp"
#include "pdf/document.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/image_files.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using tavro::testing::GrayImage;

constexpr int kWidth = 800, kHeight = 600;
constexpr double kPi = std::numbers::pi;
// The least share of one output's ink near the other's.
constexpr double kLeastOverlap = 0.9;
// Pixels apart that inks of one shape may lie in two renderers; texts differ in font as well.
constexpr int kShapeTolerance = 2, kTextTolerance = 12;

StrokeStyle thick() { return StrokeStyle{.color = {0, 0, 0, 1}, .width = 4}; }
Paint black() { return SolidPaint{{0, 0, 0, 1}}; }

std::vector<PathCommand> box(double x0, double y0, double x1, double y1) {
  return {MoveTo{x0, y0}, LineTo{x1, y0}, LineTo{x1, y1}, LineTo{x0, y1}, ClosePath{}};
}

Polygon filled_box(double x0, double y0, double x1, double y1) {
  return Polygon{.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, .stroke = {.width = 0}, .fill = black()};
}

Path keyed_box(double x0, double y0, double x1, double y1, const char* key) {
  return Path{.commands = box(x0, y0, x1, y1), .stroke = {.width = 0}, .layer = key, .fill = black()};
}

Text text(const char* content, double x, double y, double size, double rotation, const char* key = nullptr) {
  Text t;
  t.text = content;
  t.font_family = "sans-serif";
  t.x = x;
  t.y = y;
  t.font_size = size;
  t.rotation = rotation;
  if (key) t.layer = key;
  return t;
}

// Shapes of every kind, nested clips, an image, and content in layers of both kinds: a layer's group
// (as DWF layers hold their content) and a layer named by keys on leaves.
Page shapes_page() {
  Page page;
  page.name = "Formas";
  page.width = 400;
  page.height = 300;
  page.primitives = {
      Ellipse{.stroke = thick(), .fill = black(), .cx = 60, .cy = 60, .rx = 40, .ry = 25},
      Arc{.stroke = thick(), .cx = 180, .cy = 60, .rx = 35, .ry = 35, .start_angle = 0.3, .sweep_angle = 2 * kPi},
      Arc{.stroke = thick(), .cx = 300, .cy = 60, .rx = 35, .ry = 25, .start_angle = 0, .sweep_angle = -1.5 * kPi},
      ClipGroup{{ClipGroup{{filled_box(0, 120, 400, 300)}, box(100, 160, 260, 300), {}}}, box(20, 130, 200, 280), {}},
      Image{.name = "black.png", .x = 300, .y = 130, .width = 60, .height = 40},
      keyed_box(230, 200, 280, 280, "k1"),
      Line{.stroke = thick(), .x1 = 20, .y1 = 290, .x2 = 380, .y2 = 290},
  };
  page.layer_refs = {{"k1", "Chave"}};
  page.layers = {Layer{.name = "Chave", .color = std::nullopt, .visible = true}};
  page.primitives.push_back(fixtures::layer_run(page, "Contida", {filled_box(300, 200, 380, 270)}));
  page.resources = {Resource{"black.png", SharedBytes(fixtures::png_file({.width = 2, .height = 2, .colour_type = 0,
                                                                          .samples = {0, 0, 0, 0}})),
                             "image/png", ResourceKind::Image}};
  return page;
}

// Text turned a quarter by its own rotation, large enough that an unturned run would miss its ink.
Page rotated_text_page() {
  Page page;
  page.name = "Texto";
  page.width = 400;
  page.height = 300;
  page.primitives = {text("HHHHHHHH", 200, 20, 36, kPi / 2), text("Escondido", 20, 280, 20, 0, "k1")};
  page.layer_refs = {{"k1", "Chave"}};
  page.layers = {Layer{.name = "Chave", .color = std::nullopt, .visible = true}};
  return page;
}

class CrossOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"pdftoppm", "mutool"}) {
      if (!fixtures::tool_available(tool)) SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
    }
  }

  GrayImage svg_of(const Page& page) { return tavro::testing::render_svg_gray(page_to_svg(page, false), kWidth, kHeight); }

  std::optional<GrayImage> pdf_of(const Page& page) {
    auto document = std::make_shared<Document>();
    document->pages = {page};
    const auto bytes = pdf::write_pdf(document, std::nullopt, {});
    if (!bytes) return std::nullopt;
    const fs::path pdf = dir.path() / "out.pdf", stem = dir.path() / "poppler";
    if (!replace_file(pdf, *bytes)) return std::nullopt;
    const auto run = fixtures::run_tool({"pdftoppm", "-gray", "-singlefile", "-scale-to-x", std::to_string(kWidth),
                                         "-scale-to-y", std::to_string(kHeight), pdf.string(), stem.string()});
    if (run.status != 0) return std::nullopt;
    return tavro::testing::read_pgm(stem.string() + ".pgm");
  }

  std::optional<GrayImage> mutool_of(const fs::path& xps) {
    const fs::path out = dir.path() / "mutool.pgm";
    const auto run = fixtures::run_tool({"mutool", "draw", "-q", "-c", "gray", "-w", std::to_string(kWidth), "-h",
                                         std::to_string(kHeight), "-o", out.string(), xps.string(), "1"});
    if (run.status != 0) return std::nullopt;
    return tavro::testing::read_pgm(out);
  }

  fs::path saved_dwfx(const Page& page) {
    Document document;
    document.source_format = SourceFormat::Dwfx;
    document.pages = {page};
    const fs::path xps = dir.path() / "saved.xps";  // mutool reads XPS by its name
    EXPECT_TRUE(converter::write_dwfx(document, xps));
    return xps;
  }

  // The page SVG, the exported PDF and the saved DWFx draw the page alike, each inked pixel of one
  // within that many pixels of the other's ink. Peers draw hidden layer canvases all the same, so with a
  // layer hidden the saved DWFx is read back instead and its page SVG is compared.
  void expect_outputs_agree(const Page& page, int tolerance) {
    const GrayImage svg = svg_of(page);
    const auto pdf = pdf_of(page);
    ASSERT_TRUE(pdf);
    EXPECT_GE(tavro::testing::ink_overlap(svg, *pdf, tolerance), kLeastOverlap) << "page SVG against vector PDF";
    const fs::path xps = saved_dwfx(page);
    if (page.layers.empty() || std::all_of(page.layers.begin(), page.layers.end(), [](const Layer& l) { return l.visible; })) {
      const auto dwfx = mutool_of(xps);
      ASSERT_TRUE(dwfx);
      EXPECT_GE(tavro::testing::ink_overlap(svg, *dwfx, tolerance), kLeastOverlap) << "page SVG against saved DWFx";
    }
    const auto reopened = open_any_drawing(xps.string());
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pages.size(), 1u);
    EXPECT_GE(tavro::testing::ink_overlap(svg, svg_of(reopened->pages[0]), 1), kLeastOverlap)
        << "page SVG against the saved DWFx read back";
    EXPECT_EQ(page_text(reopened->pages[0]), page_text(page));
  }

  fixtures::ScratchDir dir;
};

Page with_hidden(Page page, const std::string& name) {
  for (Layer& layer : page.layers) {
    if (layer.name == name) layer.visible = false;
  }
  return page;
}

TEST_F(CrossOutput, ShapesClipsImagesAndLayersDrawAlikeShownAndHidden) {
  const Page shown = shapes_page();
  expect_outputs_agree(shown, kShapeTolerance);
  const Page hidden = with_hidden(with_hidden(shown, "Chave"), "Contida");
  expect_outputs_agree(hidden, kShapeTolerance);
  // The hidden layers' boxes leave their ink out of every output.
  const GrayImage before = svg_of(shown), after = svg_of(hidden);
  EXPECT_LT(tavro::testing::ink_iou(before, after), 0.95);
}

TEST_F(CrossOutput, RotatedTextTurnsInEveryOutput) {
  const Page page = rotated_text_page();
  expect_outputs_agree(page, kTextTolerance);
  expect_outputs_agree(with_hidden(page, "Chave"), kTextTolerance);
  Page unturned = page;
  std::get<Text>(unturned.primitives.edit()[0]).rotation = 0;
  EXPECT_LT(tavro::testing::ink_overlap(svg_of(page), svg_of(unturned), kTextTolerance), 0.5);
}

TEST(CrossOutputText, SheetTextsHoldOnlyWhatShows) {
  Page page = rotated_text_page();
  page.primitives.push_back(fixtures::layer_run(page, "Contida", {text("Dentro", 0, 0, 10, 0)}, false));
  EXPECT_EQ(page_text(page), "HHHHHHHH Escondido");
  EXPECT_EQ(page_text(with_hidden(page, "Chave")), "HHHHHHHH");
  EXPECT_EQ(page_text(page, WalkOptions{.hidden_too = true}), "HHHHHHHH Escondido Dentro");
}

}  // namespace
}  // namespace tavro
