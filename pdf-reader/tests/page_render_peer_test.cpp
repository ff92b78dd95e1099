#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "core/svg/page_svg.hpp"
#include "core/tests/raster_compare.hpp"
#include "paint_counts.hpp"
#include "pdf/raster/sheet_fonts.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/svg_drawings.hpp"

namespace tavro::pdf_reader {
namespace {

namespace fs = std::filesystem;
using tavro::testing::GrayImage;

// Both pictures at one pixel per page unit.
constexpr int kDotsPerInch = 96;
// How far two drawings of one line may lie apart for the overlap, in pixels: anti-aliasing and rounding.
constexpr int kTolerancePixels = 1;

// The least agreement a page must reach with mupdf's drawing of it, as measured less a margin: the IoU of
// ink pixels, and the overlap of ink within kTolerancePixels (which forgives thin lines drawn a pixel
// wider or lighter by one of the two).
struct LeastAgreement {
  double iou;
  double overlap;
};

struct Agreement {
  double iou = 0, overlap = 0;
};

Document read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return testing::read_document({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
}

std::optional<GrayImage> mutool_page(const fs::path& pdf, std::size_t page, const fs::path& out) {
  const auto run = fixtures::run_tool({"mutool", "draw", "-q", "-r", std::to_string(kDotsPerInch), "-c", "gray", "-o",
                                       out.string(), pdf.string(), std::to_string(page)});
  if (run.status != 0) return std::nullopt;
  return tavro::testing::read_pgm(out);
}

// Each page of the file: our page SVG drawn by librsvg with the page's own fonts, against mutool draw.
std::vector<Agreement> page_agreements(const fs::path& pdf, const fs::path& scratch) {
  const Document document = read_file(pdf);
  std::vector<Agreement> out;
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    const auto theirs = mutool_page(pdf, i + 1, scratch / "page.pgm");
    if (!theirs) {
      ADD_FAILURE() << "mutool draw failed on page " << i + 1;
      return out;
    }
    const pdf::SheetFonts fonts(document.pages[i].resources);
    const GrayImage ours =
        tavro::testing::render_svg_gray(page_to_svg(document.pages[i], true), theirs->width, theirs->height);
    out.push_back({tavro::testing::ink_iou(ours, *theirs), tavro::testing::ink_overlap(ours, *theirs, kTolerancePixels)});
    std::printf("%s page %zu: IoU %.3f, overlap %.3f\n", pdf.filename().c_str(), i + 1, out.back().iou,
                out.back().overlap);
  }
  return out;
}

void expect_agreement(const fs::path& pdf, const fs::path& scratch, const LeastAgreement& least) {
  SCOPED_TRACE(pdf.filename().string());
  const std::vector<Agreement> pages = page_agreements(pdf, scratch);
  EXPECT_FALSE(pages.empty());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_GE(pages[i].iou, least.iou) << "page " << i + 1;
    EXPECT_GE(pages[i].overlap, least.overlap) << "page " << i + 1;
  }
}

// The SVG fixtures drawn into PDFs by rsvg-convert (cairo): fills and strokes per page as mutool traces
// them, and the page as mupdf draws it. Measured IoU: planta 0.940 (its two texts: cairo embeds DejaVu as
// CFF, which the import leaves to a system font), curvas 0.991, transformacoes 0.965, cores 0.998,
// linhas-densas 0.757 (thousands of 0.57-unit hairlines, which librsvg draws a pixel wide and mupdf
// lighter); overlap 1.000 for all.
TEST(PdfPeers, SvgDrawingsThroughRsvgConvertMatchMupdf) {
  ASSERT_TRUE(fixtures::tool_available("rsvg-convert")) << "rsvg-convert is missing: run scripts/install-deps";
  const std::map<std::string, LeastAgreement> least = {
      {"planta", {0.90, 0.99}},         {"curvas", {0.97, 0.99}}, {"transformacoes", {0.93, 0.99}},
      {"cores", {0.97, 0.99}},          {"linhas-densas", {0.70, 0.99}},
  };
  const fixtures::ScratchDir scratch;
  std::size_t drawings = 0;
  for (const fixtures::SvgDrawing& drawing : fixtures::svg_drawings()) {
    SCOPED_TRACE(drawing.name);
    const fs::path svg = scratch.write(drawing.name + ".svg", drawing.svg);
    const fs::path pdf = scratch.path() / (drawing.name + ".pdf");
    ASSERT_EQ(fixtures::run_tool({"rsvg-convert", "-f", "pdf", "-o", pdf.string(), svg.string()}).status, 0);
    testing::expect_paint_counts_of_mupdf(pdf.string());
    ASSERT_TRUE(least.contains(drawing.name));
    expect_agreement(pdf, scratch.path(), least.at(drawing.name));
    ++drawings;
  }
  EXPECT_EQ(drawings, least.size());
}

// The real PDFs' pages against mupdf's drawing. Text is where they differ: the schematic's fonts are not
// embedded (mupdf sets them in its serif, we in the system's sans), and the drawing frame's simple
// TrueType Tahoma is not passed on as a font resource. Measured IoU: die-cut 0.836, drawing frame
// 0.726, schematic 0.563; overlap 1.000, 0.890, 0.850.
TEST(PdfPeers, RealDrawingsPageSvgOverlapsMupdfsDrawing) {
  REAL_FILES_OR_SKIP(real_files);
  const std::map<std::string, LeastAgreement> least = {
      {"die-cut-drawing.pdf", {0.80, 0.99}},
      {"drawing-frame-22x17in-layers.pdf", {0.68, 0.85}},
      {"schematic-sheet-a3.pdf", {0.52, 0.80}},
      {"gis-map-layers-geo-measure.pdf", {0.0, 0.0}},
  };
  const fixtures::ScratchDir scratch;
  for (const auto& [file, agreement] : least) expect_agreement(real_files / "pdf" / file, scratch.path(), agreement);
}

}  // namespace
}  // namespace tavro::pdf_reader
