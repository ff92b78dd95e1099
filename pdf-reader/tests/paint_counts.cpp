/*
 * Compares the number of fills and strokes in the imported page with those in mupdf's trace of the
 * same file. The script prints the peer's counts, read_document imports the file, and count_paints
 * walks each page's primitives to count ours.
 */
#include "paint_counts.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "pdf_test_support.hpp"
#include "tools/fixtures/peer_tool.hpp"

namespace tavro::pdf_reader::testing {
namespace {

struct PaintCounts {
  std::size_t fills = 0, strokes = 0;
};

// Adds to the counts it is given, so nested clip groups add to the same totals as the primitives
// around them.
void count_paints(const std::vector<Primitive>& primitives, PaintCounts& counts) {
  for (const Primitive& primitive : primitives) {
    if (const auto* path = std::get_if<Path>(&primitive)) {
      // A path that is both filled and stroked counts once in each total.
      counts.fills += !std::holds_alternative<NoPaint>(path->fill);
      counts.strokes += path->stroke.width > 0;
    } else if (const auto* line = std::get_if<Line>(&primitive)) {
      counts.strokes += line->stroke.width > 0;
    } else if (const auto* group = std::get_if<ClipGroup>(&primitive)) {
      count_paints(group->children, counts);
    }
  }
}

}  // namespace

void expect_paint_counts_of_mupdf(const std::string& path) {
  SCOPED_TRACE(path);
  const auto trace = fixtures::run_tool({std::string(TAVRO_SOURCE_DIR) + "/pdf-reader/tests/peers/trace_counts.sh", path});
  ASSERT_EQ(trace.status, 0) << "mutool trace failed";
  std::ifstream file(path, std::ios::binary);
  const Document document = read_document({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
  std::istringstream lines(trace.output);
  std::size_t page, fills, strokes, pages = 0;
  // Each line holds a page number starting at 1, then its fills and strokes.
  while (lines >> page >> fills >> strokes) {
    ASSERT_LE(page, document.pages.size());
    PaintCounts ours;
    const Page& sheet = document.pages[page - 1];
    count_paints(sheet.primitives, ours);
    // Exact: both draw one fill and one stroke per painting operator of the page's content.
    EXPECT_EQ(ours.fills, fills) << "page " << page;
    EXPECT_EQ(ours.strokes, strokes) << "page " << page;
    ++pages;
  }
  // Catches a trace that ends early or leaves pages out, which the loop alone would let pass.
  EXPECT_EQ(pages, document.pages.size());
}

}  // namespace tavro::pdf_reader::testing
