#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "core/dwfx/package_reader.hpp"
#include "pdf/document.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

// Renders of about this many pixels on the longer side keep the comparison quick.
constexpr double kRenderPixels = 900;

// The least overlap of poppler's render of each exported sheet with mupdf's render of the source
// sheet. Text falls back to the standard fonts, so sheets of text overlap less than drawings.
const std::map<std::string, double> kLeastOverlap = {
    {"dwfx-tyrannosaurus.dwfx", 0.99},     // measured 0.999
    {"xps-4-docs-13-pages.xps", 0.8},      // text pages 0.83, drawings 1
    {"xps-zip-data-descriptor.xps", 0.65},  // one line of text: 0.71
    {"oxps-4-pages.oxps", 0.8},            // 0.85
};

TEST(PdfRealFiles, EverySheetExportsAndLooksLikeMupdfsRenderOfTheSource) {
  REAL_FILES_OR_SKIP(real_files);
  if (!testing::pdf_peers_available()) GTEST_SKIP() << "PDF peer programs are not installed";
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
    for (std::size_t i = 0; i < document->pages.size(); ++i) {
      SCOPED_TRACE(file_name + ", sheet " + std::to_string(i + 1));
      const auto written = write_pdf(document, std::vector<std::size_t>{i});
      ASSERT_TRUE(written) << written.error().message();
      const auto pdf = dir.path() / ("sheet-" + std::to_string(sheets) + ".pdf");
      testing::write_file(pdf, *written);
      const auto check = testing::qpdf_check(pdf);
      EXPECT_TRUE(check.clean) << check.report;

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
      std::cout << file_name << " sheet " << i + 1 << ": overlap " << overlap << "\n";
      ++sheets;
    }
  }
  EXPECT_GT(sheets, 1u);
}

}  // namespace
}  // namespace tavro::pdf
