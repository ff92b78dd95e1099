#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "core/dwfx/package_reader.hpp"
#include "pdf-reader/read_pdf.hpp"
#include "pdf-reader/tests/pdf_test_support.hpp"
#include "pdf/document.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

// Renders of about this many pixels on the longer side keep the comparison quick.
constexpr double kRenderPixels = 900;

// The least overlap of poppler's render of each exported sheet with mupdf's render of the source
// sheet, with the sheets' own fonts embedded.
const std::map<std::string, double> kLeastOverlap = {
    {"dwfx-tyrannosaurus.dwfx", 0.99},      // measured 0.999
    {"xps-4-docs-13-pages.xps", 0.95},      // at least 0.997
    {"xps-zip-data-descriptor.xps", 0.95},  // one line of text
    {"oxps-4-pages.oxps", 0.95},            // at least 0.976
};

// Embedded fonts counted over every exported sheet of each file (pdffonts, Identity-H rows).
const std::map<std::string, std::size_t> kEmbeddedFonts = {
    {"dwfx-tyrannosaurus.dwfx", 0},
    {"xps-4-docs-13-pages.xps", 9},
    {"xps-zip-data-descriptor.xps", 1},
    {"oxps-4-pages.oxps", 12},
};

// Images counted over every exported sheet (pdfimages -list rows). None of these files draws a
// picture on a page: the one picture of the OpenXPS package is its thumbnail, package metadata that
// mupdf's conversion leaves out too.
const std::map<std::string, std::size_t> kListedImages = {
    {"dwfx-tyrannosaurus.dwfx", 0},
    {"xps-4-docs-13-pages.xps", 0},
    {"xps-zip-data-descriptor.xps", 0},
    {"oxps-4-pages.oxps", 0},
};

std::size_t embedded_fonts(const std::filesystem::path& pdf) {
  std::istringstream lines(fixtures::run_tool({"pdffonts", pdf.string()}).output);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) count += line.find("Identity-H") != std::string::npos;
  return count;
}

std::size_t listed_images(const std::filesystem::path& pdf) {
  const std::string list = fixtures::run_tool({"pdfimages", "-list", pdf.string()}).output;
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, std::count(list.begin(), list.end(), '\n') - 2));
}

// Whether every TrueType program the PDF embeds (as mutool extracts them) passes the sanitizer web
// views load fonts through.
::testing::AssertionResult embedded_truetype_sanitizes(const std::filesystem::path& pdf) {
  const fixtures::ScratchDir dir;
  const auto extract = fixtures::run_tool(
      {"sh", "-c", "cd \"$0\" && exec mutool extract \"$1\" >/dev/null 2>&1", dir.path().string(), pdf.string()});
  if (extract.status != 0) return ::testing::AssertionFailure() << "mutool extract fails on " << pdf;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() != ".ttf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), {}};
    if (auto sanitized = pdf_reader::testing::font_sanitizes(program, entry.path().filename().string()); !sanitized)
      return sanitized;
  }
  return ::testing::AssertionSuccess();
}

TEST(PdfRealFiles, EverySheetExportsAndLooksLikeMupdfsRenderOfTheSource) {
  REAL_FILES_OR_SKIP(real_files);
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  std::size_t sheets = 0;
  for (const auto& [file_name, least_overlap] : kLeastOverlap) {
    std::ifstream file(real_files / file_name, std::ios::binary);
    auto read = dwfx::read_dwfx(file);
    if (!read) continue;  // the readers' rules may refuse a package; exporting is not tested then
    const auto document = std::make_shared<const Document>(std::move(read).value());
    // mupdf reads XPS by its extension.
    const auto source = dir.path() / (std::filesystem::path(file_name).stem().string() + ".xps");
    std::filesystem::copy_file(real_files / file_name, source);
    std::size_t fonts = 0, images = 0;
    for (std::size_t i = 0; i < document->pages.size(); ++i) {
      SCOPED_TRACE(file_name + ", sheet " + std::to_string(i + 1));
      const auto written = write_pdf(document, std::vector<std::size_t>{i});
      ASSERT_TRUE(written) << written.error().message();
      const auto pdf = dir.path() / ("sheet-" + std::to_string(sheets) + ".pdf");
      testing::write_file(pdf, *written);
      const auto check = testing::qpdf_check(pdf);
      EXPECT_TRUE(check.clean) << check.report;
      EXPECT_TRUE(embedded_truetype_sanitizes(pdf));

      const Page& page = document->pages[i];
      const int dpi = std::max(1, static_cast<int>(kRenderPixels * 96 / std::max(page.width, page.height)));
      const auto exported = testing::render_pdf_page(pdf, 1, dpi);
      const auto original = testing::render_with_mupdf(source, static_cast<int>(i) + 1, dpi);
      ASSERT_GT(exported.width, 0);
      ASSERT_GT(original.width, 0);
      EXPECT_LE(std::abs(exported.width - original.width), 2);
      EXPECT_LE(std::abs(exported.height - original.height), 2);
      const double overlap = testing::ink_overlap(exported, original);
      EXPECT_GE(overlap, least_overlap);
      const std::size_t sheet_fonts = embedded_fonts(pdf);
      fonts += sheet_fonts;
      const std::size_t sheet_images = listed_images(pdf);
      images += sheet_images;
      std::cout << file_name << " sheet " << i + 1 << ": overlap " << overlap << ", embedded fonts " << sheet_fonts
                << ", images " << sheet_images << "\n";
      ++sheets;
    }
    EXPECT_EQ(fonts, kEmbeddedFonts.at(file_name)) << file_name;
    EXPECT_EQ(images, kListedImages.at(file_name)) << file_name;
  }
  EXPECT_GT(sheets, 1u);
}

// Every real PDF exports sheet by sheet into a file qpdf finds clean; fonts of every kind the readers
// rebuild (OpenType CFF among them) are embedded without harm, TrueType subsets as sanitizers accept.
TEST(PdfRealFiles, EveryPdfSheetExportsCleanly) {
  REAL_FILES_OR_SKIP(real_files);
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  std::size_t sheets = 0;
  for (const auto& entry : std::filesystem::directory_iterator(real_files / "pdf")) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(file), {}};
    auto read = read_pdf(data, entry.path().stem().string());
    ASSERT_TRUE(read) << entry.path();
    const auto document = std::make_shared<const Document>(std::move(read).value());
    for (std::size_t i = 0; i < document->pages.size(); ++i) {
      SCOPED_TRACE(entry.path().filename().string() + ", sheet " + std::to_string(i + 1));
      const auto written = write_pdf(document, std::vector<std::size_t>{i});
      ASSERT_TRUE(written) << written.error().message();
      const auto pdf = dir.path() / ("sheet-" + std::to_string(sheets++) + ".pdf");
      testing::write_file(pdf, *written);
      const auto check = testing::qpdf_check(pdf);
      EXPECT_TRUE(check.clean) << check.report;
      EXPECT_TRUE(embedded_truetype_sanitizes(pdf));
    }
  }
  EXPECT_GE(sheets, 4u);
}

}  // namespace
}  // namespace tavro::pdf
