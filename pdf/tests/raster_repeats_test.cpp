#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "pdf-reader/read_pdf.hpp"
#include "pdf/annot/inject.hpp"
#include "pdf/annotate.hpp"
#include "pdf/raster_export.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"

// Raster exports of many sheets that repeat one drawing: one image in the file for all of them, the
// annotations of each sheet on its own page, written straight to the disk.
namespace tavro::pdf {
namespace {

constexpr double kWidth = 500, kHeight = 400;
constexpr std::size_t kSheets = 300;
constexpr int kDpi = 36;

// A diagonal and a box in the upper half: the lower band of the sheet stays blank.
Page drawing() {
  Page page;
  page.width = kWidth;
  page.height = kHeight;
  const StrokeStyle stroke{.dash = {}, .color = {0, 0, 0, 1}, .width = 4};
  page.primitives.push_back(Line{stroke, 0, 0, kWidth, kHeight / 2});
  page.primitives.push_back(Line{stroke, 100, 50, 400, 50});
  return page;
}

// kSheets sheets sharing the drawing's primitives, as a reader makes of a file of repeated pages.
std::shared_ptr<const Document> repeated_sheets() {
  Document document;
  const Page first = drawing();
  for (std::size_t i = 0; i < kSheets; ++i) {
    Page sheet = first;
    sheet.name = "Folha " + std::to_string(i + 1);
    document.pages.push_back(std::move(sheet));
  }
  return std::make_shared<const Document>(std::move(document));
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t image_objects(const std::filesystem::path& pdf) {
  const std::string text = file_text(pdf);
  const std::regex image(R"(/Subtype\s*/Image)");
  return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), image), {}));
}

// Whether any pixel of the rows from top to bottom (fractions of the height) is inked.
bool inked(const testing::GreyImage& image, double top, double bottom) {
  for (int y = static_cast<int>(top * image.height); y < static_cast<int>(bottom * image.height); ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[static_cast<std::size_t>(y) * image.width + x] < 128) return true;
  return false;
}

PdfAnnotation mark(std::size_t sheet, std::string mode, std::vector<AnnotationPoint> points) {
  PdfAnnotation annotation;
  annotation.page_index = sheet;
  annotation.mode = std::move(mode);
  annotation.points = std::move(points);
  annotation.color = "#000000";
  return annotation;
}

class RasterRepeats : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  }
  fixtures::ScratchDir dir;
};

TEST_F(RasterRepeats, SheetsOfOneDrawingShowOneImageOnEveryPage) {
  const auto pdf = dir.path() / "repeated.pdf";
  ASSERT_TRUE(write_raster_pdf(repeated_sheets(), kDpi, std::nullopt, pdf));
  const auto check = testing::qpdf_check(pdf);
  EXPECT_TRUE(check.clean) << check.report;
  EXPECT_EQ(image_objects(pdf), 1u);
  EXPECT_TRUE(std::regex_search(testing::pdfinfo(pdf), std::regex("Pages: +300\n")));

  const auto alone = dir.path() / "alone.pdf";
  Document one_sheet;
  one_sheet.pages = {drawing()};
  ASSERT_TRUE(write_raster_pdf(std::make_shared<const Document>(std::move(one_sheet)), kDpi, std::nullopt, alone));
  const auto expected = testing::render_pdf_page(alone, 1, kDpi);
  ASSERT_TRUE(inked(expected, 0, 0.5));
  for (const int page : {1, 2, int{kSheets}}) {
    SCOPED_TRACE(page);
    const auto shown = testing::render_pdf_page(pdf, page, kDpi);
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    EXPECT_EQ(shown.pixels, expected.pixels);
  }
}

// A sheet of other size or other primitives is rendered on its own among repeats.
TEST_F(RasterRepeats, ASheetThatDrawsOtherwiseKeepsItsOwnImage) {
  Document document = *repeated_sheets();
  document.pages[1].width = 300;
  document.pages[2].primitives.push_back(Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 4}, 0, 350, 500, 350});
  const auto pdf = dir.path() / "mixed.pdf";
  ASSERT_TRUE(write_raster_pdf(std::make_shared<const Document>(std::move(document)), kDpi, std::nullopt, pdf));
  EXPECT_EQ(image_objects(pdf), 3u);
  EXPECT_TRUE(inked(testing::render_pdf_page(pdf, 3, kDpi), 0.8, 0.95));
  EXPECT_FALSE(inked(testing::render_pdf_page(pdf, 4, kDpi), 0.8, 0.95));
}

// Sheets of equal primitives that are not shared (read apart) show one image too.
TEST_F(RasterRepeats, SheetsOfEqualDrawingsReadApartShowOneImage) {
  Document document;
  document.pages = {drawing(), drawing(), drawing()};
  ASSERT_FALSE(document.pages[0].primitives.shares_with(document.pages[2].primitives));
  const auto pdf = dir.path() / "apart.pdf";
  ASSERT_TRUE(write_raster_pdf(std::make_shared<const Document>(std::move(document)), kDpi, std::nullopt, pdf));
  EXPECT_EQ(image_objects(pdf), 1u);
  EXPECT_TRUE(inked(testing::render_pdf_page(pdf, 3, kDpi), 0, 0.5));
}

// Annotations go on their sheets' pages as the pages are written; read back they are the records the
// injection into a finished file gives.
TEST_F(RasterRepeats, AnnotationsLandOnTheirPagesOfTheSharedImage) {
  const auto document = repeated_sheets();
  PdfAnnotation note = mark(kSheets - 1, "text", {{60, 330}});
  note.text = "Fim da série";
  const std::vector<PdfAnnotation> annotations = {mark(0, "line", {{40, 360}, {460, 360}}), note,
                                                  mark(kSheets + 5, "line", {{0, 0}, {9, 9}})};
  const auto pdf = dir.path() / "annotated.pdf";
  ASSERT_TRUE(write_raster_pdf(document, kDpi, std::nullopt, pdf, {}, annotations));
  const auto check = testing::qpdf_check(pdf);
  EXPECT_TRUE(check.clean) << check.report;
  EXPECT_EQ(image_objects(pdf), 1u);

  // The line at 0.9 of the first page's height, the note's text above it on the last page.
  EXPECT_TRUE(inked(testing::render_pdf_page(pdf, 1, kDpi), 0.88, 0.92));
  EXPECT_FALSE(inked(testing::render_pdf_page(pdf, 2, kDpi), 0.6, 1));
  EXPECT_TRUE(inked(testing::render_pdf_page(pdf, kSheets, kDpi), 0.75, 0.87));
  EXPECT_FALSE(inked(testing::render_pdf_page(pdf, kSheets, kDpi), 0.88, 0.92));
  const auto page_text = [&](int page) {
    const std::string number = std::to_string(page);
    return fixtures::run_tool({"pdftotext", "-f", number, "-l", number, pdf.string(), "-"}).output;
  };
  EXPECT_EQ(page_text(1), "\f");
  EXPECT_EQ(page_text(kSheets), "Fim da série\n\n\f");

  const std::string bytes = file_text(pdf);
  const auto read = read_pdf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "r");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->annotations.size(), 2u);
  EXPECT_EQ(read->annotations[0].page_index, 0u);
  EXPECT_EQ(read->annotations[1].page_index, kSheets - 1);
  EXPECT_EQ(read->annotations[1].text, "Fim da série");

  const auto plain = export_raster_pdf(document, kDpi, std::nullopt);
  ASSERT_TRUE(plain);
  std::vector<double> heights;
  std::vector<std::size_t> every_sheet;
  for (const Page& sheet : document->pages) {
    heights.push_back(sheet.height);
    every_sheet.push_back(every_sheet.size());
  }
  const auto injected = inject_annotations(*plain, heights, annotations_by_page(every_sheet, annotations));
  ASSERT_TRUE(injected);
  const auto read_injected = read_pdf(*injected, "i");
  ASSERT_TRUE(read_injected);
  EXPECT_EQ(read->annotations, read_injected->annotations);
}

TEST_F(RasterRepeats, AFailedAnnotatedExportKeepsTheEarlierFile) {
  const auto pdf = dir.path() / "planta.pdf";
  std::ofstream(pdf, std::ios::binary) << "earlier export";
  const auto cancelled = write_raster_pdf(repeated_sheets(), kDpi, std::nullopt, pdf,
                                          [](std::size_t done, std::size_t) { return done < kSheets - 1; },
                                          {mark(0, "line", {{40, 360}, {460, 360}})});
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), kExportCancelled);
  EXPECT_EQ(file_text(pdf), "earlier export");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tavro::pdf
