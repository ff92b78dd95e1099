/*
 * Checks that packages written by write_dwfx are drawn without errors by two independent XPS
 * renderers, and that the ink lands where it should. Documents come from a generated DWF, from
 * hand-built pages and from a folder of real packages; each is written to a scratch folder and
 * handed to mutool and xpstopng. The reference is librsvg's drawing of the page SVG or, for real
 * packages, mutool's drawing of the source file. Pages are compared as ink grids, which tell where
 * something is drawn but not in which colour. The tests need both programs installed.
 */
#include <filesystem>
#include <fstream>

#include <cairo.h>
#include <gtest/gtest.h>

#include "converter/tests/peer_render.hpp"
#include "converter/write_dwfx.hpp"
#include "core/loader/open_drawing.hpp"
#include "core/svg/page_svg.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"

namespace tavro::converter {
namespace {

using testing::ink_iou;

// Least overlap of the ink of a written page with the ink of its source, on a 64 x 64 grid. Texts are
// drawn from the same fonts by the same peer, so the pages nearly match cell for cell.
constexpr double kMinRealFileIou = 0.9;
// Against librsvg's drawing of the page SVG, fonts and anti-aliasing differ a little more.
constexpr double kMinSvgIou = 0.75;

bool have_peers() { return testing::have_program("mutool") && testing::have_program("xpstopng"); }

// A 40 x 20 image whose left half is blue and right half white. The white half counts as no ink,
// so a stretched, shifted or mirrored image changes the inked cells.
std::vector<std::uint8_t> checker_png() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 20);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.7);
  cairo_rectangle(cr, 0, 0, 20, 20);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<std::uint8_t> png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* data, unsigned int length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

std::filesystem::path dwf_fixture(const fixtures::ScratchDir& dir) {
  fixtures::DwfPackageSpec spec;
  fixtures::DwfSectionSpec section;
  section.title = "Planta";
  // The resource names the package entry "p.w2d" added below; the two names have to stay equal for
  // the section to find its drawing.
  section.resources = {{"2d streaming graphics", "p.w2d", ""}};
  spec.sections = {section};
  spec.entries = {{"p.w2d", fixtures::W2dStreamWriter()
                                .header()
                                .layer("Paredes")
                                .line_weight(8)
                                .line(0, 0, 4000, 2000)
                                .polygon({{100, 100}, {1500, 100}, {1500, 1500}})
                                .layer("Cotas")
                                .color(200, 0, 0)
                                .circle(3000, 1200, 600)
                                .arc(1000, 2500, 500, 0, 90 << 16)
                                .text(200, 2800, 300, 0, "Sala de estar")
                                .text(200, 200, 300, 0, "")
                                .end()
                                .bytes()}};
  return dir.write("planta.dwf", fixtures::build_dwf_package(spec));
}

// Shapes, groups, transparency, a repeated image, texts with and without a font of their own, and content
// clipped away.
Document drawing_with_everything() {
  Page page;
  page.name = "Tudo";
  page.width = 800;
  page.height = 600;
  const StrokeStyle stroke{{}, {0, 0, 0, 1}, 3};
  page.primitives.push_back(Line{stroke, 20, 20, 780, 20});
  page.primitives.push_back(Polygon{{{50, 100}, {300, 100}, {300, 300}}, stroke, SolidPaint{{0, 0.6f, 0, 0.5f}}});
  // Drawn from the resource "foto.png" added near the end, at the image's own 2:1 proportion. The
  // group below draws the same resource again at half this size.
  page.primitives.push_back(Image{"foto.png", 400, 100, 200, 100, {}});
  // An even-odd ring: its hole stays empty.
  page.primitives.push_back(Path{{MoveTo{620, 220}, LineTo{780, 220}, LineTo{780, 380}, LineTo{620, 380}, ClosePath{},
                                  MoveTo{660, 260}, LineTo{740, 260}, LineTo{740, 340}, LineTo{660, 340}, ClosePath{}},
                                 stroke, {}, SolidPaint{{0.8f, 0.1f, 0.1f, 1}}, std::nullopt, FillRule::EvenOdd});
  // The matrix only translates, so the image covers x 450 to 550 and y 400 to 450 on the page.
  page.primitives.push_back(Group{{Image{"foto.png", 0, 0, 100, 50, {}}}, {1, 0, 0, 1, 450, 400}});
  Text text;
  text.text = "Alçado Norte";
  text.font_family = "Arial";
  text.x = 60;
  text.y = 500;
  text.font_size = 40;
  page.primitives.push_back(fixtures::layer_run(page, "Textos", {text}));
  page.primitives.push_back(
      fixtures::layer_run(page, "A-01.dwg/Eixos & Cotas", {Ellipse{stroke, NoPaint{}, 650, 450, 100, 60}}));
  // A fill over the whole page under an empty clip: nothing of it shows.
  page.primitives.push_back(ClipGroup{{Polygon{{{0, 0}, {800, 0}, {800, 600}, {0, 600}}, stroke, SolidPaint{{0, 0, 1, 1}}}},
                                      std::vector<PathCommand>{}, {}});
  page.resources.push_back({"foto.png", SharedBytes(checker_png()), "image/png", ResourceKind::Image});
  Document document;
  document.pages = {page};
  return document;
}

void expect_renders_like_svg(const Document& document, const std::filesystem::path& package,
                             const fixtures::ScratchDir& dir) {
  // For xpstopng only the errors count here; the comparison of ink below uses mutool's pages.
  EXPECT_EQ(testing::xpstopng_pages(package, dir.path()).errors, "");
  const testing::PeerRun run = testing::mutool_pages(package, dir.path());
  EXPECT_EQ(run.errors, "");
  // The loop indexes both lists with one counter, so the counts must agree first. A failed ASSERT
  // leaves this helper only, not the test that called it.
  ASSERT_EQ(run.pages.size(), document.pages.size());
  for (std::size_t i = 0; i < run.pages.size(); ++i) {
    const Page& page = document.pages[i];
    const testing::InkGrid svg = testing::svg_ink(page_to_svg(page, true), page.width, page.height);
    // Two empty grids score 1 in ink_iou, so a page that came out blank beside a blank reference
    // would pass without this check.
    EXPECT_GT(testing::inked_cells(run.pages[i]), 0u);
    const double iou = ink_iou(run.pages[i], svg);
    std::cout << "sheet " << i + 1 << ": " << testing::inked_cells(run.pages[i]) << " / " << testing::inked_cells(svg) << " cells, IoU " << iou << "\n";
    EXPECT_GE(iou, kMinSvgIou) << "sheet " << i + 1;
  }
}

TEST(PeerRender, ConvertedDwfRendersInBothXpsPeers) {
  if (!have_peers()) SKIP_OR_FAIL_UNDER_CI("mutool or xpstopng is not installed");
  fixtures::ScratchDir dir;
  auto document = open_drawing(dwf_fixture(dir));
  ASSERT_TRUE(document) << document.error().message();
  const auto package = dir.path() / "planta.dwfx";
  ASSERT_TRUE(write_dwfx(*document, package));
  expect_renders_like_svg(*document, package, dir);
}

TEST(PeerRender, ImagesTransparencyAndTextsRenderInBothXpsPeers) {
  if (!have_peers()) SKIP_OR_FAIL_UNDER_CI("mutool or xpstopng is not installed");
  fixtures::ScratchDir dir;
  const Document document = drawing_with_everything();
  const auto package = dir.path() / "tudo.dwfx";
  ASSERT_TRUE(write_dwfx(document, package));
  expect_renders_like_svg(document, package, dir);
}

// Corners run in the same direction for any rectangle with x0 < x1 and y0 < y1, so two nested ones
// wind alike. The fill rule test relies on that.
std::vector<PathCommand> rectangle(double x0, double y0, double x1, double y1) {
  return {MoveTo{x0, y0}, LineTo{x1, y0}, LineTo{x1, y1}, LineTo{x0, y1}, ClosePath{}};
}

// Whether the grid has ink at that point of a sheet of that size.
bool inked_at(const testing::InkGrid& grid, const Page& page, double x, double y) {
  // On an 800 x 400 page the point (200, 200) falls in column 200 / 800 * 64 = 16 and row 200 /
  // 400 * 64 = 32, cell 32 * 64 + 16 = 2064. Points must lie inside the page: x = 800 would give
  // column 64, which is the next row's first cell.
  const auto cell = [](double at, double size) { return static_cast<std::size_t>(at / size * testing::InkGrid::kCells); };
  return grid.cells[cell(y, page.height) * testing::InkGrid::kCells + cell(x, page.width)];
}

// A slab under a ring clip of each rule, the ring's hole wound as its outside: only the non-zero
// ring lets the slab through its hole.
TEST(PeerRender, ClipsKeepTheirFillRuleInBothXpsPeers) {
  if (!have_peers()) SKIP_OR_FAIL_UNDER_CI("mutool or xpstopng is not installed");
  Page page;
  page.name = "Recortes";
  page.width = 800;
  page.height = 400;
  // Two 400 wide halves, the even-odd ring on the left and the non-zero ring on the right. Their
  // holes are centred on (200, 200) and (600, 200), the points probed below.
  for (const auto& [x, rule] : {std::pair{0.0, FillRule::EvenOdd}, std::pair{400.0, FillRule::NonZero}}) {
    std::vector<PathCommand> ring = rectangle(x + 50, 50, x + 350, 350);
    // Both outlines go into one path. A point in the hole is enclosed twice in the same direction:
    // even-odd counts 2 and leaves it out of the clip, non-zero sees a winding of 2 and keeps it
    // in.
    for (const PathCommand& command : rectangle(x + 125, 125, x + 275, 275)) ring.push_back(command);
    const Polygon slab{{{x, 0}, {x + 400, 0}, {x + 400, 400}, {x, 400}}, StrokeStyle{{}, {0, 0, 0, 1}, 0}, SolidPaint{{0, 0, 0, 1}}};
    page.primitives.push_back(ClipGroup{{slab}, ring, {}, rule});
  }
  Document document;
  document.pages = {page};
  fixtures::ScratchDir dir;
  const auto package = dir.path() / "recortes.dwfx";
  ASSERT_TRUE(write_dwfx(document, package));
  const testing::InkGrid svg = testing::svg_ink(page_to_svg(page, true), page.width, page.height);
  // The reference has to tell the two rules apart itself before the peers are measured against it.
  ASSERT_FALSE(inked_at(svg, page, 200, 200));
  ASSERT_TRUE(inked_at(svg, page, 600, 200));
  // Both peers run while this list is built, before the first pass of the loop.
  for (const auto& [peer, run] : {std::pair{"mutool", testing::mutool_pages(package, dir.path())},
                                  std::pair{"xpstopng", testing::xpstopng_pages(package, dir.path())}}) {
    SCOPED_TRACE(peer);
    EXPECT_EQ(run.errors, "");
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_FALSE(inked_at(run.pages[0], page, 200, 200)) << "the even-odd ring's hole";
    EXPECT_TRUE(inked_at(run.pages[0], page, 600, 200)) << "the non-zero ring's hole";
    // The sheet holds no text, so fonts cannot differ and the stricter limit is used against the
    // SVG as well.
    EXPECT_GE(ink_iou(run.pages[0], svg), kMinRealFileIou);
  }
}

// Every real XPS-family package that opens is written again and drawn by mupdf like its source.
TEST(PeerRender, RealPackagesWrittenAgainRenderLikeTheirSources) {
  REAL_FILES_OR_SKIP(real_files);
  if (!have_peers()) SKIP_OR_FAIL_UNDER_CI("mutool or xpstopng is not installed");
  fixtures::ScratchDir dir;
  std::size_t pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(real_files)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".dwfx" && ext != ".xps" && ext != ".oxps") continue;
    SCOPED_TRACE(entry.path().filename().string());
    auto document = open_drawing(entry.path());
    // A package that the reader does not open is passed over, since there is no document to write
    // again.
    if (!document) continue;
    const auto package = dir.path() / (entry.path().stem().string() + ".dwfx");
    ASSERT_TRUE(write_dwfx(*document, package));
    EXPECT_EQ(testing::xpstopng_pages(package, dir.path()).errors, "");
    const testing::PeerRun written = testing::mutool_pages(package, dir.path());
    const testing::PeerRun source = testing::mutool_pages(entry.path(), dir.path());
    // Only the written package has to render without errors; what mutool reports about the source
    // is not checked.
    EXPECT_EQ(written.errors, "");
    // The document, the written package and the source must agree on the page count before pages
    // are paired by index.
    ASSERT_EQ(written.pages.size(), document->pages.size());
    ASSERT_EQ(source.pages.size(), written.pages.size());
    for (std::size_t i = 0; i < written.pages.size(); ++i, ++pages) {
      const double iou = ink_iou(written.pages[i], source.pages[i]);
      std::cout << entry.path().filename().string() << " page " << i + 1 << ": " << testing::inked_cells(written.pages[i])
                << " cells, IoU " << iou << "\n";
      EXPECT_GE(iou, kMinRealFileIou) << "page " << i + 1;
    }
  }
  // The counter runs over all packages. Without this check, a folder where nothing matched or
  // opened would pass with no page compared.
  EXPECT_GT(pages, 1u);
}

}  // namespace
}  // namespace tavro::converter
