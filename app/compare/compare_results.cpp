/*
 * Builds the result records of the compare commands from two open documents, which it only reads.
 * Two functions take one chosen sheet from each document, as SVG or as geometry, and two go
 * through both documents index by index with pair_sheets. They look sheets up with sheet_at, whose
 * null for an index past the end becomes an error in compare_pages_svg and an empty side in the
 * others.
 */
#include "app/compare/compare_results.hpp"

#include <algorithm>

#include "app/state/geometry_cache.hpp"
#include "core/svg/page_svg.hpp"

namespace tavro::app {
namespace {

// The pointer reaches into document.pages, so it is good only while that document lives and its
// page list stays unchanged. With 3 pages, index 2 gives the last sheet and 3 gives null.
const Page* sheet_at(const Document& document, std::uint64_t index) {
  return index < document.pages.size() ? &document.pages[index] : nullptr;
}

SheetSize size_of(const Page& page) { return {page.width, page.height}; }

// Calls fill(pair, sheet of A or null, sheet of B or null) for every index below the larger count.
template <typename Pair, typename Fill>
std::vector<Pair> pair_sheets(const Document& a, const Document& b, Fill fill) {
  const std::size_t count = std::max(a.pages.size(), b.pages.size());
  std::vector<Pair> pairs(count);
  // With 3 sheets in A and 5 in B, count is 5, and indices 3 and 4 pass null for A. As count is
  // the larger size, fill never gets two nulls.
  for (std::size_t i = 0; i < count; ++i) fill(pairs[i], sheet_at(a, i), sheet_at(b, i));
  return pairs;
}

}  // namespace

Result<ComparePagesSvg, AppError> compare_pages_svg(const Document& a, std::uint64_t sheet_a, const Document& b,
                                                    std::uint64_t sheet_b) {
  const Page* page_a = sheet_at(a, sheet_a);
  if (page_a == nullptr) return fail(AppError::page_not_found(sheet_a));
  // Both lookups come before any rendering, so a bad sheet_b costs no SVG work for A.
  const Page* page_b = sheet_at(b, sheet_b);
  if (page_b == nullptr) return fail(AppError::page_not_found(sheet_b));
  ComparePagesSvg result;
  result.svg_a = page_to_svg(*page_a, false);
  result.svg_b = page_to_svg(*page_b, false);
  result.page_a_name = page_a->name;
  result.page_b_name = page_b->name;
  result.page_a_size = size_of(*page_a);
  result.page_b_size = size_of(*page_b);
  return result;
}

ComparePagesGeometry compare_pages_geometry(const Document& a, std::uint64_t sheet_a, const Document& b,
                                            std::uint64_t sheet_b, double tolerance) {
  // Worked out once, so both sides are built with the same tolerance and can be compared.
  const double used = effective_tolerance(tolerance);
  ComparePagesGeometry result;
  if (const Page* page = sheet_at(a, sheet_a)) {
    result.geom_a = page_geometry(*page, used);
    result.page_a_name = page->name;
    result.page_a_size = size_of(*page);
  }
  if (const Page* page = sheet_at(b, sheet_b)) {
    result.geom_b = page_geometry(*page, used);
    result.page_b_name = page->name;
    result.page_b_size = size_of(*page);
  }
  return result;
}

CompareDocuments compare_documents(const Document& a, const Document& b) {
  CompareDocuments result;
  result.pairs = pair_sheets<ComparePageSvgPair>(a, b, [](ComparePageSvgPair& pair, const Page* page_a,
                                                          const Page* page_b) {
    // The sides are filled independently, so the one without a sheet keeps the defaults it got
    // when the vector was created.
    if (page_a != nullptr) {
      pair.svg_a = page_to_svg(*page_a, false);
      pair.page_a_name = page_a->name;
      pair.page_a_size = size_of(*page_a);
    }
    if (page_b != nullptr) {
      pair.svg_b = page_to_svg(*page_b, false);
      pair.page_b_name = page_b->name;
      pair.page_b_size = size_of(*page_b);
    }
  });
  return result;
}

// Pairs sheets as compare_documents does but takes names and sizes only, so no sheet is rendered.
CompareDocumentPairs compare_document_pairs(const Document& a, const Document& b) {
  CompareDocumentPairs result;
  result.pairs = pair_sheets<ComparePagePair>(a, b, [](ComparePagePair& pair, const Page* page_a,
                                                       const Page* page_b) {
    if (page_a != nullptr) {
      pair.page_a_name = page_a->name;
      pair.page_a_size = size_of(*page_a);
    }
    if (page_b != nullptr) {
      pair.page_b_name = page_b->name;
      pair.page_b_size = size_of(*page_b);
    }
  });
  return result;
}

}  // namespace tavro::app
