/*
 * Checks read_page_tree and read_page_content on small PDFs put together in memory. The page tree
 * tests build objects with PdfFileBuilder, load them with load_pdf and hand the file to pages_of,
 * which starts at object 2; objects are numbered from 1 in the order they are added, so the order
 * of the add calls decides what each written reference means. The content test skips the page tree
 * and reads values straight out of a dictionary by key.
 */
#include <gtest/gtest.h>

#include "pdf-reader/page_content.hpp"
#include "pdf-reader/page_tree.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::pdf_ref;
using fixtures::PdfFileBuilder;
using testing::load_pdf;

// The root is taken to be object 2, so a test that calls this must add its page tree root second,
// after the catalog. An error is thrown with its message, which fails the test at once.
std::vector<PdfPageSource> pages_of(const testing::LoadedPdf& pdf) {
  auto pages = read_page_tree(*pdf.file, {2, 0});
  if (!pages) throw std::runtime_error(pages.error().message());
  return std::move(pages).value();
}

// The pages refer to their file, so both are kept together.
struct Tree {
  // The file and its bytes sit on the heap behind LoadedPdf, so returning or moving a Tree leaves
  // the addresses the pages refer to unchanged.
  testing::LoadedPdf pdf;
  std::vector<PdfPageSource> pages;
};

// Takes one string of dictionary entries per page, and one for the root node from which the pages
// may inherit. The file is stored in the tree before its pages are read, since they must refer to
// the copy that is kept.
Tree tree_with(const std::vector<std::string>& page_entries, const std::string& root_entries) {
  PdfFileBuilder builder;
  Tree tree{load_pdf(fixtures::pdf_with_pages(builder, page_entries, root_entries)), {}};
  tree.pages = pages_of(tree.pdf);
  return tree;
}

// Each case is a file with one page, whose box and rotation come from the page, from the root, or
// from both.
TEST(PageTree, BoxesInheritanceAndCropFallback) {
  struct Case {
    const char* what;
    std::string page, root;
    std::optional<PageBox> box;  // none: the page is left out
  };
  // Boxes are expected as an origin and a size: the crop box [36 36 576 756] gives 576 - 36 = 540
  // by 756 - 36 = 720. A crop box of no area drops the page and does not fall back to the media
  // box, whereas an array of three numbers counts as absent and lets the root's box through. A
  // rotation of -90 comes out as 270, and one of 45 as 0.
  const Case cases[] = {
      {"box on the root only", "", "/MediaBox [0 0 612 792]", PageBox{0, 0, 612, 792}},
      {"crop box wins", "/CropBox [36 36 576 756]", "/MediaBox [0 0 612 792]", PageBox{36, 36, 540, 720}},
      {"reversed corners", "/MediaBox [0 792 612 0]", "", PageBox{0, 0, 612, 792}},
      {"zero crop box", "/CropBox [0 0 0 0]", "/MediaBox [0 0 612 792]", std::nullopt},
      {"no box at all", "", "", std::nullopt},
      {"three numbers ignored", "/MediaBox [0 0 612]", "/MediaBox [0 0 100 200]", PageBox{0, 0, 100, 200}},
      {"leaf box replaces", "/MediaBox [100 100 712 892]", "/MediaBox [0 0 10 10]", PageBox{100, 100, 612, 792}},
      {"rotation inherited", "", "/MediaBox [0 0 612 792] /Rotate 90", PageBox{0, 0, 612, 792, 90}},
      {"negative rotation", "/Rotate -90", "/MediaBox [0 0 612 792]", PageBox{0, 0, 612, 792, 270}},
      {"odd rotation ignored", "/Rotate 45", "/MediaBox [0 0 612 792]", PageBox{0, 0, 612, 792, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tree tree = tree_with({c.page}, c.root);
    const auto& pages = tree.pages;
    ASSERT_EQ(pages.size(), c.box ? 1u : 0u);
    // A page that is left out gives an empty list, so there is no pages[0] to look at.
    if (!c.box) continue;
    const PageBox& box = pages[0].box;
    EXPECT_EQ(box.x0, c.box->x0);
    EXPECT_EQ(box.y0, c.box->y0);
    EXPECT_EQ(box.width_pt, c.box->width_pt);
    EXPECT_EQ(box.height_pt, c.box->height_pt);
    EXPECT_EQ(box.rotation, c.box->rotation);
  }
}

// The first page has its own /Resources with only /Font, which hides the root's dictionary
// entirely, /XObject included. The second page has none and inherits the root's.
TEST(PageTree, ResourcesAreReplacedNotMerged) {
  const Tree tree = tree_with({"/Resources << /Font << /F2 9 0 R >> >>", ""},
                              "/MediaBox [0 0 612 792] /Resources << /XObject << /X1 9 0 R >> >>");
  const auto& pages = tree.pages;
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_TRUE(pages[0].resources && pages[1].resources);
  EXPECT_TRUE(pages[0].resources->get("/Font"));
  EXPECT_FALSE(pages[0].resources->get("/XObject"));
  EXPECT_TRUE(pages[1].resources->get("/XObject"));
}

TEST(PageTree, BrokenKidsLoseOnlyTheirOwnPages) {
  PdfFileBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  // Kids: a dangling reference, a direct dictionary, a sound page, a node without Kids, a node that
  // leads back to the root, a page listed twice.
  builder.add("<< /Type /Pages /MediaBox [0 0 612 792] /Kids [99 0 R << /Type /Page >> 3 0 R 4 0 R 5 0 R 3 0 R] >>");
  builder.add("<< /Type /Page >>");
  builder.add("<< /Type /Pages >>");
  // Object 5 lists the root, itself and object 6. The first two are loops and must be cut, while
  // the page after them must still be reached.
  builder.add("<< /Type /Pages /Kids [2 0 R 5 0 R 6 0 R] >>");
  builder.add("<< /Type /Page /MediaBox [0 0 100 100] >>");
  builder.set_trailer("/Root 1 0 R");
  const auto pdf = load_pdf(builder.build());
  const auto pages = pages_of(pdf);
  // The pages come in the order of Kids: object 3 with the inherited width of 612, object 6
  // through the looping node with its own 100, then object 3 again. Only loops are cut, so a page
  // listed twice counts twice.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].box.width_pt, 612);
  EXPECT_EQ(pages[1].box.width_pt, 100) << "the looping node keeps its sound kid";
  EXPECT_EQ(pages[2].box.width_pt, 612);
}

// The object that /Pages names is itself a leaf here, so the walk must accept a page where it
// expects the root node.
TEST(PageTree, ACatalogPointingAtAPageGivesThatPage) {
  PdfFileBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  builder.add("<< /Type /Page /MediaBox [0 0 300 400] >>");
  builder.set_trailer("/Root 1 0 R");
  const auto pdf = load_pdf(builder.build());
  const auto pages = pages_of(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].box.height_pt, 400);
}

TEST(PageTree, DeepChainsAndFanOutsEndQuickly) {
  // A chain thousands of levels deep still reaches its page.
  PdfFileBuilder chain;
  chain.add("<< /Type /Catalog /Pages 2 0 R >>");
  constexpr int kChain = 2000;
  // Step i adds object i + 2, so its kid is object i + 3. With 2000 steps the nodes are objects 2
  // to 2001, and the last points at 2002, the page added after the loop.
  for (int i = 0; i < kChain; ++i) {
    chain.add("<< /Type /Pages /MediaBox [0 0 10 10] /Kids [" + pdf_ref(i + 3) + "] >>");
  }
  chain.add("<< /Type /Page >>");
  chain.set_trailer("/Root 1 0 R");
  const auto deep = load_pdf(chain.build());
  EXPECT_EQ(pages_of(deep).size(), 1u);

  // Each of 40 levels lists the next one twice: 2^40 paths, bounded by the caps.
  PdfFileBuilder fan;
  fan.add("<< /Type /Catalog /Pages 2 0 R >>");
  constexpr int kLevels = 40;
  // The numbering is that of the chain, with the next object named twice. The exact number of
  // pages is left open: the test asks only for some pages and no more than 100,000.
  for (int i = 0; i < kLevels; ++i) {
    fan.add("<< /Type /Pages /MediaBox [0 0 10 10] /Kids [" + pdf_ref(i + 3) + " " + pdf_ref(i + 3) + "] >>");
  }
  fan.add("<< /Type /Page >>");
  fan.set_trailer("/Root 1 0 R");
  const auto wide = load_pdf(fan.build());
  const auto pages = pages_of(wide);
  EXPECT_GT(pages.size(), 0u);
  EXPECT_LE(pages.size(), 100'000u);
}

TEST(PageContent, StreamsAreJoinedWithOneSpace) {
  PdfFileBuilder builder;
  // The builder numbers these streams 1 to 4 and the array 5, so the dictionary with the test
  // values is object 6, which joined looks up.
  const int a = builder.add_stream("/Filter /FlateDecode", fixtures::flate_compress("0 0 m 10 10 l S"));
  const int b = builder.add_stream("", "1 0 0 RG");
  const int bad = builder.add_stream("/Filter /FlateDecode", "not deflate data");
  const int odd = builder.add_stream("/Filter /JBIG2Decode", "raw");
  const int array = builder.add("[" + pdf_ref(a) + " " + pdf_ref(b) + "]");
  builder.add("<< /V [" + pdf_ref(a) + " (skip) " + pdf_ref(b) + "] /W " + pdf_ref(bad) + " /X [" + pdf_ref(odd) +
              " 99 0 R " + pdf_ref(b) + "] /Y " + pdf_ref(array) + " /Z 42 >>");
  builder.set_trailer("/Root 1 0 R");
  const auto pdf = load_pdf(builder.build());
  // Gathers the pieces handed to the callback into one string, so the separating spaces show up in
  // the comparison.
  auto joined = [&](const char* key) {
    std::string bytes;
    read_page_content(*pdf.file, pdf.value(6, key), [&](std::span<const std::uint8_t> piece) {
      bytes.append(piece.begin(), piece.end());
      return true;
    });
    return bytes;
  };
  // The string between the two streams adds neither bytes nor a second space.
  EXPECT_EQ(joined("/V"), "0 0 m 10 10 l S 1 0 0 RG");
  EXPECT_EQ(joined("/W"), "not deflate data") << "damaged data passes as stored";
  EXPECT_EQ(joined("/X"), "raw 1 0 0 RG") << "an unknown filter passes as stored, a dangling element adds nothing";
  EXPECT_EQ(joined("/Y"), "0 0 m 10 10 l S 1 0 0 RG") << "an indirect array is read like one in place";
  // A number is neither a stream nor an array, so it gives no bytes.
  EXPECT_EQ(joined("/Z"), "");
  // Without a value the call reports false, and the callback must not run at all.
  EXPECT_FALSE(read_page_content(*pdf.file, std::nullopt, [](std::span<const std::uint8_t>) {
    ADD_FAILURE() << "no content to hand on";
    return true;
  }));
}

}  // namespace
}  // namespace tavro::pdf_reader
