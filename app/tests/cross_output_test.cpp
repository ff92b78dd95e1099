#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <fstream>

#include <gtest/gtest.h>

#include "converter/write_dwfx.hpp"
#include "core/model/primitive_walk.hpp"
#include "core/support/replace_file.hpp"
#include "core/svg/page_svg.hpp"
#include "core/tests/raster_compare.hpp"
#include "pdf/document.hpp"
#include "pdf/raster/sheet_fonts.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/cross_output_pages.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using tavro::testing::GrayImage;

constexpr int kWidth = fixtures::kCrossOutputWidth, kHeight = fixtures::kCrossOutputHeight;
constexpr double kLeastOverlap = fixtures::kCrossOutputLeastOverlap;

Page all_shown(Page page) {
  for (Layer& layer : page.layers) layer.visible = true;
  return page;
}

Page with_hidden(Page page, const std::vector<std::string>& names) {
  for (Layer& layer : page.layers) {
    if (std::find(names.begin(), names.end(), layer.name) != names.end()) layer.visible = false;
  }
  return page;
}

class CrossOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"pdftoppm", "mutool"}) {
      if (!fixtures::tool_available(tool)) SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
    }
  }

  // Drawn as the raster export draws it, with the sheet's own fonts (a saved DWFx read back carries
  // the faces of its texts).
  GrayImage svg_of(const Page& page) {
    const pdf::SheetFonts fonts(page.resources);
    return tavro::testing::render_svg_gray(page_to_svg(page, false), kWidth, kHeight);
  }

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
  // within that many pixels of the other's ink. Peers draw hidden layer canvases all the same, so the
  // peer's picture of the saved DWFx is compared with the page shown whole, and the saved DWFx read back
  // is compared with the page as it shows.
  void expect_outputs_agree(const Page& page, int tolerance) {
    const GrayImage svg = svg_of(page);
    const auto pdf = pdf_of(page);
    ASSERT_TRUE(pdf);
    EXPECT_GE(tavro::testing::ink_overlap(svg, *pdf, tolerance), kLeastOverlap) << "page SVG against vector PDF";
    const fs::path xps = saved_dwfx(page);
    const auto dwfx = mutool_of(xps);
    ASSERT_TRUE(dwfx);
    EXPECT_GE(tavro::testing::ink_overlap(svg_of(all_shown(page)), *dwfx, tolerance), kLeastOverlap)
        << "page SVG, every layer shown, against saved DWFx";
    const auto reopened = open_any_drawing(xps.string());
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pages.size(), 1u);
    EXPECT_GE(tavro::testing::ink_overlap(svg, svg_of(reopened->pages[0]), 1), kLeastOverlap)
        << "page SVG against the saved DWFx read back";
    EXPECT_EQ(page_text(reopened->pages[0]), page_text(page));
  }

  // As above with the page as it is and with those layers hidden, which leave their ink out.
  void expect_outputs_agree_shown_and_hidden(const Page& page, int tolerance, const std::vector<std::string>& names) {
    expect_outputs_agree(page, tolerance);
    const Page hidden = with_hidden(page, names);
    expect_outputs_agree(hidden, tolerance);
    EXPECT_LT(tavro::testing::ink_iou(svg_of(page), svg_of(hidden)), 0.95);
  }

  // The first sheet of the PDF as the viewer reads it.
  std::optional<Page> read_pdf(const fixtures::CrossOutputPdf& fixture) {
    auto read = open_any_drawing(dir.write(fixture.name + ".pdf", fixture.bytes).string());
    if (!read || read->pages.empty()) return std::nullopt;
    fill_pages(*read);
    return std::move(read->pages[0]);
  }

  fixtures::ScratchDir dir;
};

TEST_F(CrossOutput, EveryPageDrawsAlikeShownAndWithItsLayersHidden) {
  for (const fixtures::CrossOutputPage& fixture : fixtures::cross_output_pages()) {
    SCOPED_TRACE(fixture.name);
    expect_outputs_agree_shown_and_hidden(fixture.page, fixture.tolerance, fixture.hidden);
  }
}

// PDF files as the viewer reads them: optional content keeps its place among unmarked content.
TEST_F(CrossOutput, EveryPdfDrawsAlikeShownAndWithItsLayersHidden) {
  for (const fixtures::CrossOutputPdf& fixture : fixtures::cross_output_pdfs()) {
    SCOPED_TRACE(fixture.name);
    const auto page = read_pdf(fixture);
    ASSERT_TRUE(page);
    expect_outputs_agree_shown_and_hidden(*page, fixture.tolerance, fixture.hidden);
  }
}

TEST_F(CrossOutput, SheetTextsOfAPdfHoldOnlyItsShownLayers) {
  const auto page = read_pdf(fixtures::optional_content_pdf());
  ASSERT_TRUE(page);
  EXPECT_EQ(page_text(*page), "Cotas Sem camada");
  EXPECT_EQ(page_text(with_hidden(*page, {"Cotas"})), "Sem camada");
}

TEST_F(CrossOutput, RotatedTextIsTurned) {
  const Page page = fixtures::rotated_text_page().page;
  Page unturned = page;
  get_unboxed<Text>(unturned.primitives.edit()[0]).rotation = 0;
  EXPECT_LT(tavro::testing::ink_overlap(svg_of(page), svg_of(unturned), 12), 0.5);
}

// Groups of the page's own list, stripped of their clips.
Page unclipped(Page page) {
  for (Primitive& primitive : page.primitives.edit()) {
    for (auto* group = std::get_if<ClipGroup>(&primitive); group;) {
      group->clip.reset();
      group = group->children.size() == 1 ? std::get_if<ClipGroup>(&group->children[0]) : nullptr;
    }
  }
  return page;
}

TEST_F(CrossOutput, ClipsCutFillsAndTexts) {
  const fixtures::CrossOutputPage fixture = fixtures::clipped_text_page();
  EXPECT_LT(tavro::testing::ink_overlap(svg_of(fixture.page), svg_of(unclipped(fixture.page)), fixture.tolerance),
            kLeastOverlap)
      << "the clips must cut away ink the tolerance does not cover";
}

TEST(CrossOutputText, SheetTextsHoldOnlyWhatShows) {
  Page page = fixtures::rotated_text_page().page;
  Text inside;
  inside.text = "Dentro";
  page.primitives.push_back(fixtures::layer_run(page, "Contida", {inside}, false));
  Text cut_away;
  cut_away.text = "Recortado";
  page.primitives.push_back(ClipGroup{{cut_away}, std::vector<PathCommand>{}, {}});
  // A square clip of (100, 100)–(200, 200) in its group, which its matrix moves on the page.
  const std::vector<PathCommand> square{MoveTo{100, 100}, LineTo{200, 100}, LineTo{200, 200}, LineTo{100, 200},
                                        ClosePath{}};
  const auto text_at = [](const char* words, double x, double y, Matrix matrix = {}) {
    Text text;
    text.text = words, text.x = x, text.y = y, text.font_size = 10, text.matrix = matrix;
    return text;
  };
  page.primitives.push_back(ClipGroup{{text_at("Metade", 190, 150), text_at("Fora", 500, 150),
                                       text_at("Trazido", 0, 0, Matrix{1, 0, 0, 1, 150, 150})},
                                      square, Matrix{1, 0, 0, 1, 1000, 0}});
  page.primitives.push_back(ClipGroup{{ClipGroup{{text_at("Entre", 150, 150), text_at("Fora-do-segundo", 1150, 150)},
                                                 square, Matrix{1, 0, 0, 1, 50, 0}}},
                                      square, {}});
  EXPECT_EQ(page_text(page), "HHHHHHHH Escondido Metade Trazido Entre");
  EXPECT_EQ(page_text(with_hidden(page, {"Chave"})), "HHHHHHHH Metade Trazido Entre");
  EXPECT_EQ(page_text(page, WalkOptions{.hidden_too = true}), "HHHHHHHH Escondido Dentro Metade Trazido Entre");
}

}  // namespace
}  // namespace tavro
