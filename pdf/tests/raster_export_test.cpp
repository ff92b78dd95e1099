/*
 * Exports small documents built in code, and a few real packages, to PDFs holding one rendered
 * image per sheet, then judges the results from outside. Helpers at the top build the sheets and
 * documents; others run command line tools on a written PDF and parse what they print. The usual
 * path is a document, an export to bytes, a file in a scratch folder, and then checks of
 * structure, page sizes, image lists and rendered pixels. Lengths on a sheet are in units of 1/96
 * inch, so a resolution of d dpi gives d/96 pixels a unit, and PDF pages measure 72/96 points a
 * unit.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "core/dwfx/package_reader.hpp"
#include "pdf/builder/document_builder.hpp"
#include "pdf/document.hpp"
#include "pdf/raster_export.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

// Read only by the sheet font test, which checks that the file exists before using it.
constexpr const char* kSerifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// The default size of 40 units is 12.5 pixels at 30 dpi, the lowest resolution at which these
// labels are compared.
Text label(std::string content, double x, double y, double size = 40) {
  Text text;
  text.text = std::move(content);
  text.font_family = "Arial";
  text.x = x;
  text.y = y;
  text.font_size = size;
  text.fill = {0, 0, 0, 1};
  return text;
}

// The diagonal runs to the corner of the given size, so sheets of different sizes give different
// pictures. A width of zero is allowed and leaves a vertical line on the edge.
Page sheet(double width, double height) {
  Page page;
  page.width = width;
  page.height = height;
  page.primitives.push_back(Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 6}, 0, 0, width, height});
  page.primitives.push_back(label("Planta", 40, 80));
  return page;
}

// Without a title the metadata stays unset, and the exported PDF then carries the application's
// own title.
std::shared_ptr<const Document> document_of(std::vector<Page> pages, std::optional<std::string> title = {}) {
  Document document;
  document.metadata.title = std::move(title);
  document.pages = std::move(pages);
  return std::make_shared<const Document>(std::move(document));
}

// The first two are A4 and A3 landscape: 1122.52 units / 96 × 25.4 is 297 mm, and 1587.4 units is
// 420 mm. Tests select these sheets by index and expect their pixel sizes, so the order and the
// sizes must not change.
std::shared_ptr<const Document> four_sheets() {
  return document_of({sheet(1122.52, 793.7), sheet(1587.4, 1122.52), sheet(500, 500), sheet(1000, 300)});
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// pdfimages -list rows: width, height, x-ppi of each image, page by page.
struct ListedImage {
  int page, width, height, ppi;
  std::string colour, encoding;
};
// Parses the table by column position. No output gives an empty list, so callers assert the size
// before they index it.
std::vector<ListedImage> listed_images(const std::filesystem::path& pdf) {
  std::istringstream lines(fixtures::run_tool({"pdfimages", "-list", pdf.string()}).output);
  std::vector<ListedImage> images;
  std::string line;
  // The first two lines are the column titles and a rule of dashes.
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ListedImage image;
    std::string num, type, comp, bpc, interp, object, id;
    // The columns are read in order up to x-ppi, so even the unused ones need a variable. The
    // "object ID" heading covers two numbers, hence both object and id.
    fields >> image.page >> num >> type >> image.width >> image.height >> image.colour >> comp >> bpc >> image.encoding >>
        interp >> object >> id >> image.ppi;
    images.push_back(image);
  }
  return images;
}

// "Page size" lines of pdfinfo for every page, which must match between the two writers.
std::vector<std::string> page_sizes(const std::filesystem::path& pdf, int pages) {
  std::istringstream lines(testing::pdfinfo(pdf, 1, pages));
  std::vector<std::string> sizes;
  // The space after "Page" keeps out the "Pages:" line, which holds the page count.
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("Page ")) sizes.push_back(line);
  return sizes;
}

TEST(RasterPixels, RoundsHalvesAwayAndKeepsAtLeastOnePixel) {
  struct Case {
    double units, dpi;
    std::uint32_t pixels;
  };
  // 1000 units at 150 dpi are exactly 1562.5 pixels and must give 1563, where rounding halves to
  // even would give 1562. Zero, negative and NaN lengths become one pixel, and a length beyond 32
  // bits stops at the largest std::uint32_t instead of wrapping.
  const Case cases[] = {{1122.52, 150, 1754}, {1000, 150, 1563}, {0, 150, 1}, {NAN, 150, 1}, {-5, 150, 1},
                        {1e30, 600, 4'294'967'295u}, {96, 72, 72}};
  for (const Case& c : cases) EXPECT_EQ(raster_pixels(c.units, c.dpi / 96), c.pixels) << c.units << " at " << c.dpi;
}

TEST(RasterExportErrors, SelectionAndSizeFailuresNameThePage) {
  const auto empty = std::make_shared<const Document>();
  const auto document = four_sheets();
  std::vector<Page> pages(5, sheet(100, 100));
  pages[4].width = 1e9;  // 1.5e9 pixels wide at 150 dpi
  const auto huge = document_of(std::move(pages));
  struct Case {
    std::shared_ptr<const Document> document;
    std::optional<std::vector<std::size_t>> indices;
    std::string message;
  };
  // An empty document is reported as such even though an index is given. Index 9 lies outside the
  // four sheets and leaves nothing selected. The size message counts pages from 1 in the document,
  // not in the selection: index 4 is page 5. Its sizes are in pixels: 1e9 × 150 / 96 = 1562500000,
  // and 100 × 150 / 96 = 156.25, rounded to 156.
  const Case cases[] = {
      {empty, std::vector<std::size_t>{0}, "Documento sem páginas"},
      {document, std::vector<std::size_t>{9}, "Nenhuma página válida seleccionada"},
      {huge, std::vector<std::size_t>{4}, "Página 5: Dimensões inválidas (1562500000×156px)"},
  };
  for (const Case& c : cases) {
    const auto result = export_raster_pdf(c.document, 150, c.indices);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
}

TEST(RasterExport, StopsWhenProgressSaysSo) {
  std::vector<std::pair<std::size_t, std::size_t>> told;
  const auto result = export_raster_pdf(four_sheets(), 72, std::nullopt, [&](std::size_t done, std::size_t total) {
    told.emplace_back(done, total);
    // Accepts the first sheet and refuses at the second of four.
    return done < 2;
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kExportCancelled);
  // Progress counts finished sheets from 1, with no call at 0 and none after the refusal.
  EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {2, 4}}));
}

// Written over a path, the raster PDF replaces the file there only once it is whole: a failed or
// cancelled export leaves the earlier file as it was and nothing else in its folder.
TEST(RasterExport, WrittenOverAPathItReplacesTheFileOnlyWhenWhole) {
  fixtures::ScratchDir dir;
  const std::filesystem::path target = dir.path() / "planta.pdf";
  const std::string earlier = "earlier export";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // exports run.
  std::ofstream(target, std::ios::binary) << earlier;
  // Lists the whole folder, so that a temporary file left behind would show up beside the target.
  const auto folder = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    return names;
  };
  std::vector<Page> pages(2, sheet(100, 100));
  // The first page is valid and only the second fails.
  pages[1].width = 1e9;
  const auto huge = document_of(std::move(pages));
  const auto failed = write_raster_pdf(huge, 150, std::nullopt, target);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Página 2: Dimensões inválidas (1562500000×156px)");
  const auto cancelled = write_raster_pdf(four_sheets(), 72, std::nullopt, target, [](std::size_t done, std::size_t) {
    return done < 2;
  });
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), kExportCancelled);
  const auto kept = file_bytes(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), earlier);
  EXPECT_EQ(folder(), std::vector<std::string>{"planta.pdf"});

  // Sheets 1 and 3 become pages 1 and 2 of the file, which is why the second image is expected on
  // page 2.
  ASSERT_TRUE(write_raster_pdf(four_sheets(), 72, std::vector<std::size_t>{1, 3}, target));
  const auto written = file_bytes(target);
  const auto in_memory = export_raster_pdf(four_sheets(), 72, std::vector<std::size_t>{1, 3});
  ASSERT_TRUE(in_memory);
  // The same file but for its dates.
  EXPECT_EQ(written.size(), in_memory->size());
  const auto images = listed_images(target);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[1].page, 2);
  EXPECT_EQ(folder(), std::vector<std::string>{"planta.pdf"});

  // The parent folder does not exist, so no file can be created there. Only the start of the
  // message is compared, since the rest may depend on the system.
  const auto unwritable = write_raster_pdf(four_sheets(), 72, std::nullopt, dir.path() / "missing" / "planta.pdf");
  ASSERT_FALSE(unwritable);
  EXPECT_TRUE(unwritable.error().starts_with(kSavingFailure)) << unwritable.error();
}

// The raster export writes each page's image into the file as the page is placed, so that the
// builder holds no page's samples until the file is done.
TEST(RasterExport, ImagesWrittenAsTheirPagesArePlacedLeaveTheBuilderAndStayOnTheirPages) {
  // One channel means one byte a pixel, so the samples number width × height.
  const auto grey_image = [](std::uint32_t width, std::uint32_t height) {
    return ImageObject{.width = width, .height = height, .channels = 1,
                       .samples = std::vector<std::uint8_t>(width * height, 0x80), .mask = {}};
  };
  PdfDocumentBuilder builder("Planta", 100, 100, "Layer 1");
  const std::uint32_t first = builder.layer(0).resources().add_image(grey_image(4, 3));
  builder.layer(0).draw_image(first, {72, 0, 0, 54, 0, 0});
  // Called while the document still has only its first page; the second image is added later and
  // is left for save to write.
  ASSERT_TRUE(builder.write_images());
  // The entry stays in the list with its samples gone, so the index used by the drawing remains
  // valid.
  EXPECT_TRUE(builder.layer(0).resources().images()[first].samples.empty());
  // The returned index is the one layer() takes for the new page.
  const std::size_t page = builder.add_page(100, 100, "Layer 1");
  const std::uint32_t second = builder.layer(page).resources().add_image(grey_image(5, 2));
  builder.layer(page).draw_image(second, {72, 0, 0, 54, 0, 0});
  const auto bytes = builder.save(std::chrono::system_clock::now());
  ASSERT_TRUE(bytes) << bytes.error();

  // Checked only here, so that the builder's own behaviour above is tested even where the programs
  // are not installed.
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  const auto pdf = dir.path() / "streamed.pdf";
  testing::write_file(pdf, *bytes);
  const auto check = testing::qpdf_check(pdf);
  EXPECT_TRUE(check.clean) << check.report;
  const auto images = listed_images(pdf);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].page, 1);
  // The widths 4 and 5 tell the two images apart, so a swap between the pages would be noticed.
  EXPECT_EQ(images[0].width, 4);
  EXPECT_EQ(images[1].page, 2);
  EXPECT_EQ(images[1].width, 5);
}

TEST(RasterExport, PagesMatchTheVectorPdfOfTheSameSelection) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  const auto document = four_sheets();
  // Out of order, with a duplicate and an index past the end: it must come out as sheets 0 and 3,
  // once each and in document order.
  const std::vector<std::size_t> selection{3, 0, 0, 7};
  const auto raster = export_raster_pdf(document, 150, selection);
  ASSERT_TRUE(raster) << raster.error();
  // The vector writer gets the same untidy selection, so both writers must reduce it in the same
  // way for the pages to match.
  const auto vector = write_pdf(document, selection);
  ASSERT_TRUE(vector) << vector.error().message();
  const auto raster_pdf = dir.path() / "raster.pdf";
  const auto vector_pdf = dir.path() / "vector.pdf";
  testing::write_file(raster_pdf, *raster);
  testing::write_file(vector_pdf, *vector);

  const auto check = testing::qpdf_check(raster_pdf);
  EXPECT_TRUE(check.clean) << check.report;
  EXPECT_EQ(page_sizes(raster_pdf, 2), page_sizes(vector_pdf, 2));
  EXPECT_TRUE(std::regex_search(testing::pdfinfo(raster_pdf), std::regex(R"(Pages:\s+2\n)")));
  EXPECT_TRUE(std::regex_search(testing::pdfinfo(raster_pdf), std::regex(R"(Title:\s+Zelbo Tavro 2D\n)")));

  const auto images = listed_images(raster_pdf);
  ASSERT_EQ(images.size(), 2u);
  // Sheet 0 (297 mm wide) is the first page, sheet 3 the second.
  EXPECT_EQ(images[0].page, 1);
  // 1122.52 × 150 / 96 = 1753.94 gives 1754, and 793.7 × 150 / 96 = 1240.16 gives 1240.
  EXPECT_EQ(images[0].width, 1754);
  EXPECT_EQ(images[0].height, 1240);
  EXPECT_EQ(images[0].ppi, 150);
  EXPECT_EQ(images[1].width, 1563);
  EXPECT_EQ(images[1].colour, "rgb");
  // pdfimages prints "image" for samples without an image codec such as JPEG, so the pixels are
  // stored without loss.
  EXPECT_EQ(images[1].encoding, "image");
  // Flate-compressed: a mostly white A4 page is a few kilobytes, not 6.5 MB of samples.
  EXPECT_LT(raster->size(), 200'000u);

  // One layer "Layer 1" per page (its name a UTF-16 text string).
  const std::string text(raster->begin(), raster->end());
  // The match is made on the raw bytes of the file, so it relies on the layer objects being
  // written uncompressed. Case is ignored because hex digits may be written either way.
  const std::regex layers(R"(/Type /OCG/Name <FEFF004C006100790065007200200031>)", std::regex::icase);
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), layers), std::sregex_iterator()), 2);

  // The raster shows what the vector page shows.
  const auto rendered = testing::render_pdf_page(raster_pdf, 1, 30);
  // At 30 dpi the page is about 351 × 248 pixels. The two are drawn by different renderers, so
  // they are compared by overlap and not pixel by pixel.
  const auto drawn = testing::render_pdf_page(vector_pdf, 1, 30);
  EXPECT_GE(testing::ink_overlap(rendered, drawn), 0.9);
}

TEST(RasterExport, TitledDocumentAndZeroWidthSheet) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  const auto raster = export_raster_pdf(document_of({sheet(0, 200)}, "Planta ação"), 150, std::nullopt);
  ASSERT_TRUE(raster) << raster.error();
  const auto pdf = dir.path() / "thin.pdf";
  testing::write_file(pdf, *raster);
  EXPECT_TRUE(std::regex_search(testing::pdfinfo(pdf), std::regex(R"(Title:\s+Planta ação\n)")));
  // The page keeps its true width of 0, and its height is 200 × 72 / 96 = 150 points. Only the
  // image is widened, to one pixel.
  EXPECT_TRUE(std::regex_search(testing::pdfinfo(pdf), std::regex(R"(Page    1 size:\s+0 x 150 pts\n)")));
  const auto images = listed_images(pdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 1);
}

// A sheet drawing its text in its own font (DejaVu Serif) against the same sheet without the font;
// sheets of both kinds in one export, drawn at once on several threads, each keep their own fonts.
TEST(RasterExport, SheetFontsAreUsedAndDamagedOnesFallBack) {
  if (!testing::pdf_peers_available() || !std::filesystem::exists(kSerifFont))
    SKIP_OR_FAIL_UNDER_CI("PDF peer programs or DejaVu Serif are not installed");
  fixtures::ScratchDir dir;
  // The text finds its font through font_uri, which must equal the name of the font resource added
  // below.
  const auto font_sheet = [](std::vector<std::uint8_t> font) {
    Page page;
    page.width = 600;
    page.height = 150;
    Text text = label("Agrg Hamburgefonts", 20, 100, 48);
    text.font_uri = "/Resources/planta.ttf";
    page.primitives.push_back(text);
    page.resources.push_back({"/Resources/planta.ttf", SharedBytes(std::move(font)), "application/x-font-ttf",
                              ResourceKind::Font});
    return page;
  };
  // Uses EXPECT because ASSERT returns without a value and cannot stand in a lambda that returns a
  // path. A failed export writes an empty file, so the test carries on to the checks of the
  // render.
  const auto export_file = [&](std::vector<Page> pages, const std::string& name) {
    const auto raster = export_raster_pdf(document_of(std::move(pages)), 96, std::nullopt);
    EXPECT_TRUE(raster) << raster.error();
    const auto pdf = dir.path() / (name + ".pdf");
    testing::write_file(pdf, raster ? *raster : std::vector<std::uint8_t>{});
    return pdf;
  };
  const Page own_sheet = font_sheet(file_bytes(kSerifFont));
  const Page damaged_sheet = font_sheet({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  const auto own = testing::render_pdf_page(export_file({own_sheet}, "own"), 1, 96);
  const auto damaged = testing::render_pdf_page(export_file({damaged_sheet}, "damaged"), 1, 96);
  ASSERT_GT(own.width, 0);
  // Both sheets have the same size, so the pictures can be compared pixel for pixel.
  ASSERT_EQ(own.pixels.size(), damaged.pixels.size());
  // Counts pixels darker than mid-grey, a stricter measure than the 224 of ink_overlap, so faint
  // edges do not count.
  const auto inked = [](const testing::GreyImage& image) {
    return std::count_if(image.pixels.begin(), image.pixels.end(), [](std::uint8_t p) { return p < 128; });
  };
  EXPECT_GT(inked(own), 500);
  EXPECT_GT(inked(damaged), 500);  // drawn with the fallback font
  // Were the sheet's own font ignored, both sheets would be drawn in the same font and overlap
  // almost fully.
  EXPECT_LT(testing::ink_overlap(own, damaged), 0.9);

  std::vector<Page> mixed;
  // Even indices hold the good font. Pages count from 1, so these are the odd pages in the check
  // below.
  for (int i = 0; i < 4; ++i) mixed.push_back(i % 2 == 0 ? own_sheet : damaged_sheet);
  const auto mixed_pdf = export_file(mixed, "mixed");
  for (int page = 1; page <= 4; ++page) {
    const auto drawn = testing::render_pdf_page(mixed_pdf, page, 96);
    // Each page must match its render from the single-sheet export. A font carried over from a
    // neighbouring sheet would lower the overlap below 0.9, as shown above.
    EXPECT_GE(testing::ink_overlap(drawn, page % 2 == 1 ? own : damaged), 0.99) << "page " << page;
  }
}

// A sheet more than cairo's 32,767 pixels wide and taller than one band: the diagonal runs on through
// every tile and band.
TEST(RasterExport, WideSheetsAreDrawnInTilesAndBands) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  Page page;
  // At 96 dpi one unit is one pixel, so the image is 33000 × 1100 pixels.
  page.width = 33000;
  page.height = 1100;
  page.primitives.push_back(Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 40}, 0, 0, 33000, 1100});
  const auto raster = export_raster_pdf(document_of({page}), 96, std::nullopt);
  ASSERT_TRUE(raster) << raster.error();
  const auto pdf = dir.path() / "wide.pdf";
  testing::write_file(pdf, *raster);
  const auto images = listed_images(pdf);
  // However the drawing is divided, the page holds a single image.
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 33000);
  EXPECT_EQ(images[0].height, 1100);
  const auto picture = testing::render_pdf_page(pdf, 1, 4);  // 1375 x 46 pixels
  ASSERT_GT(picture.width, 1000);
  // The same fraction of width and height gives a point on the diagonal: 0.3 is x 412, y 13 in a
  // picture of 1375 × 46. A tile or band that is missing or misplaced would leave white at such a
  // point.
  for (double f : {0.05, 0.3, 0.49, 0.51, 0.7, 0.95}) {
    const int x = static_cast<int>(f * picture.width);
    const int y = static_cast<int>(f * picture.height);
    // The line is only 40 × 4 / 96 = 1.7 pixels thick here, so the sampled pixel may be grey and
    // not fully black.
    EXPECT_LT(picture.pixels[std::size_t(y) * picture.width + x], 200) << "at " << f;
  }
}

// A stroke is drawn at its width in pixels of the chosen resolution; only one thinner than a pixel is
// widened, to one pixel (not to a page unit, which is three pixels at 300 dpi).
TEST(RasterExport, ThinStrokesAreTheirWidthInPixelsAndAtLeastOnePixel) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  struct Case {
    double dpi, width, pixels;
  };
  // At 300 dpi, 0.3 units are 0.94 pixels and are raised to 1, while 0.6 units are 1.875 and 2
  // units are 6.25, which are kept. At 96 dpi both 0.6 and 0.3 are below one pixel and become 1.
  const Case cases[] = {{300, 0.3, 1}, {300, 0.6, 0.6 * 300 / 96}, {300, 2, 2 * 300 / 96.0}, {96, 0.6, 1}, {96, 0.3, 1}};
  fixtures::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " units at " + std::to_string(c.dpi) + " dpi");
    Page page;
    page.width = 200;
    page.height = 60;
    // A vertical line from y 10 to 50 on a sheet 60 high, so the middle row crosses it at a right
    // angle and the ink in that row is the stroke's width.
    page.primitives.push_back(Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = c.width}, 100, 10, 100, 50});
    const auto raster = export_raster_pdf(document_of({page}), c.dpi, std::nullopt);
    ASSERT_TRUE(raster) << raster.error();
    const auto pdf = dir.path() / "thin.pdf";
    testing::write_file(pdf, *raster);
    // Rendered at the resolution of the export, so that one pixel of the image is one pixel of the
    // picture.
    const auto picture = testing::render_pdf_page(pdf, 1, static_cast<int>(c.dpi));
    ASSERT_GT(picture.width, 0);
    // The ink across the middle row, in pixels of full black.
    const std::size_t row = std::size_t(picture.height / 2) * picture.width;
    double ink = 0;
    // Adds up each pixel's darkness, so a stroke lying across two half-grey pixels still counts as
    // one.
    for (int x = 0; x < picture.width; ++x) ink += (255 - picture.pixels[row + x]) / 255.0;
    // The tolerance is small enough to tell 0.6 from 1 pixel, and 1.875 from the 3.125 of a whole
    // unit at 300 dpi.
    EXPECT_NEAR(ink, c.pixels, 0.25);
  }
}

// Every sheet of the real packages as a raster page: clean for qpdf and like mupdf's render of the
// source.
TEST(RasterRealFiles, SheetsLookLikeMupdfsRenderOfTheSource) {
  REAL_FILES_OR_SKIP(real_files);
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  const std::map<std::string, double> least_overlap = {
      {"dwfx-tyrannosaurus.dwfx", 0.9}, {"xps-4-docs-13-pages.xps", 0.9}, {"oxps-4-pages.oxps", 0.85}};
  fixtures::ScratchDir dir;
  std::size_t sheets = 0;
  for (const auto& [file_name, least] : least_overlap) {
    std::ifstream file(real_files / file_name, std::ios::binary);
    auto read = dwfx::read_dwfx(file);
    // A package that is absent or cannot be read is passed over; the count at the end keeps the
    // test from passing with nothing compared.
    if (!read) continue;
    const auto document = std::make_shared<const Document>(std::move(read).value());
    // mupdf goes by the file extension when it chooses how to read a document, so each package is
    // copied under .xps.
    const auto source = dir.path() / (std::filesystem::path(file_name).stem().string() + ".xps");
    std::filesystem::copy_file(real_files / file_name, source);
    const auto raster = export_raster_pdf(document, 72, std::nullopt);
    ASSERT_TRUE(raster) << raster.error();
    const auto pdf = dir.path() / (file_name + ".pdf");
    testing::write_file(pdf, *raster);
    const auto check = testing::qpdf_check(pdf);
    EXPECT_TRUE(check.clean) << check.report;
    for (std::size_t i = 0; i < document->pages.size(); ++i) {
      SCOPED_TRACE(file_name + ", sheet " + std::to_string(i + 1));
      const Page& page = document->pages[i];
      // Makes the longer side about 600 pixels whatever the sheet's size: 1122.52 units give 51
      // dpi and 596 pixels. Sheets longer than 57600 units would come to 0 dpi and are held at 1.
      const int dpi = std::max(1, static_cast<int>(600 * 96 / std::max(page.width, page.height)));
      // All sheets were exported, so sheet i is page i + 1 in both files.
      const auto exported = testing::render_pdf_page(pdf, static_cast<int>(i) + 1, dpi);
      const auto original = testing::render_with_mupdf(source, static_cast<int>(i) + 1, dpi);
      const double overlap = testing::ink_overlap(exported, original);
      // A sheet below the limit does not end the loop, so the overlaps of the remaining sheets are
      // still printed.
      EXPECT_GE(overlap, least);
      std::cout << file_name << " sheet " << i + 1 << ": overlap " << overlap << "\n";
      ++sheets;
    }
  }
  EXPECT_GT(sheets, 1u);
}

}  // namespace
}  // namespace tavro::pdf
