/*
 * Exercises pages whose content is built on demand. unread_sheet makes a page that holds a name, a
 * size and a PageSource, and fill_page or fill_pages runs that source and puts the result into the
 * document. The source raises an atomic counter owned by the test, which tells a fresh build from
 * a reuse across copies and threads.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/document.hpp"
#include "core/model/page_source.hpp"

namespace tavro {
namespace {

// A sheet named and sized at open whose content, one line on layer "L", is built by counting calls.
Page unread_sheet(std::atomic<int>& builds, bool readable = true) {
  Page page;
  page.name = "A1";
  page.width = 100;
  page.height = 50;
  // The source keeps a reference to the counter, so the counter must outlive every document that
  // holds this page or a copy of it.
  page.source = std::make_shared<const PageSource>([&builds, readable]() -> Result<SheetContent, std::string> {
    ++builds;
    if (!readable) return fail(std::string("página ilegível"));
    SheetContent content;
    // Differs from the page's own "A1" and 100, so a fill that took name or size from the content
    // would show.
    content.page.name = "ignored";
    content.page.width = 1;
    content.page.primitives = std::vector<Primitive>{Line{}};
    content.page.layers.push_back(Layer{"L", std::nullopt, true});
    content.page.plot_scale = 2;
    content.page.paper_unit = PaperUnit::Inch;
    content.truncated = true;
    return content;
  });
  return page;
}

TEST(PageSource, ConcurrentReadersBuildTheContentOnceAndEveryCopyShares) {
  std::atomic<int> builds = 0;
  Document original;
  original.pages.push_back(unread_sheet(builds));
  original.pages[0].name = "Renamed";
  // Copying a page copies the shared pointer to its source, so eight threads, each filling its own
  // copy, still count one build.
  std::vector<Document> copies(8, original);
  std::vector<std::thread> threads;
  for (Document& copy : copies) threads.emplace_back([&copy] { fill_page(copy, 0); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(has_unread_content(original, 0));
  for (const Document& copy : copies) {
    const Page& page = copy.pages[0];
    EXPECT_FALSE(has_unread_content(copy));
    EXPECT_EQ(page.name, "Renamed");  // name and size stay as the sheet has them
    EXPECT_EQ(page.width, 100);
    EXPECT_EQ(page.primitives.size(), 1u);
    EXPECT_TRUE(page.primitives.shares_with(copies[0].pages[0].primitives));
    ASSERT_EQ(page.layers.size(), 1u);
    EXPECT_EQ(page.plot_scale, 2);
    EXPECT_EQ(page.paper_unit, PaperUnit::Inch);
    EXPECT_TRUE(copy.content_truncated);
    EXPECT_FALSE(page.content_error);
  }
  EXPECT_FALSE(fill_page(copies[0], 0)) << "a read sheet is not read again";
}

TEST(PageSource, AnUnreadableSheetKeepsItsPlaceWithTheReasonAndNoContent) {
  std::atomic<int> builds = 0;
  Document document;
  document.pages.push_back(unread_sheet(builds, false));
  document.pages.push_back(unread_sheet(builds));
  // Index 2 is past the last of the two pages: the call reports false and builds nothing, as the
  // final count of 2 confirms.
  EXPECT_FALSE(fill_page(document, 2));
  fill_pages(document);
  ASSERT_EQ(document.pages.size(), 2u);
  EXPECT_EQ(document.pages[0].content_error, "página ilegível");
  EXPECT_TRUE(document.pages[0].primitives.empty());
  EXPECT_EQ(document.pages[0].name, "A1");
  EXPECT_FALSE(document.pages[1].content_error);
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(has_unread_content(document));
}

}  // namespace
}  // namespace tavro
