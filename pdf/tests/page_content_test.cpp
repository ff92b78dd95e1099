#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "pdf/builder/document_builder.hpp"
#include "pdf/page_content.hpp"
#include "tools/fixtures/geometry_sheets.hpp"

namespace tavro::pdf {
namespace {

// The file of one page drawn with that many threads of the pool.
std::string file_of(const Page& page, int threads) {
  const tbb::global_control workers(tbb::global_control::max_allowed_parallelism, threads);
  PdfDocumentBuilder builder("Folha", 297, 210, "Desenho");
  PdfFontCache fonts;
  PdfImageCache images;
  EXPECT_TRUE(page_content_to_pdf(page, builder.layer(0), fonts, images));
  const auto bytes = builder.save(std::chrono::system_clock::time_point{});
  EXPECT_TRUE(bytes);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A list long enough to be drawn in parts on the pool, at the top or inside a group, gives the file one
// thread gives: opacities, fonts and images numbered alike and in the same order.
TEST(PdfPageContent, ListsDrawnInPartsGiveTheFileOfOneThread) {
  const Page layered = fixtures::layered_random_sheet(7, 40'000);
  const Page grouped = fixtures::layered_random_sheet_in_group(7, 40'000);
  for (const Page* page : {&layered, &grouped}) {
    const std::string one_thread = file_of(*page, 1);
    const std::string parts = file_of(*page, 4);
    ASSERT_GT(one_thread.size(), 1u << 20);
    const auto differ = std::mismatch(one_thread.begin(), one_thread.end(), parts.begin(), parts.end());
    EXPECT_TRUE(differ.first == one_thread.end() && differ.second == parts.end())
        << "from byte " << differ.first - one_thread.begin() << " of " << one_thread.size();
  }
}

}  // namespace
}  // namespace tavro::pdf
