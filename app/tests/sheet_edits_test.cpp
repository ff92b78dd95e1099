/*
 * Checks two ways of putting sheets together: appending pages to an existing document, and merging
 * several documents into a new one. The helpers build pages that carry just a name and annotations
 * that carry just an id and a page index, so the outcome can be read from names, indexes and
 * metadata. The trimming of white space and the prefix derived from a file path are checked on
 * their own, and the append test then passes its prefix by hand.
 */
#include <limits>

#include <gtest/gtest.h>

#include "app/edit/sheet_edits.hpp"
#include "core/support/white_space.hpp"

namespace tavro::app {
namespace {

std::vector<Page> pages_named(std::initializer_list<const char*> names) {
  std::vector<Page> pages;
  for (const char* name : names) pages.emplace_back().name = name;
  return pages;
}

std::vector<std::string> names_of(const Document& document) {
  std::vector<std::string> names;
  for (const Page& page : document.pages) names.push_back(page.name);
  return names;
}

AnnotationEntry annotation_on(std::size_t page, const char* id) {
  AnnotationEntry entry;
  entry.id = id;
  entry.page_index = page;
  return entry;
}

TEST(SheetEdits, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space("  Planta  "), "Planta");
  EXPECT_EQ(trim_white_space("\t\u00A0Corte A\u3000\n"), "Corte A");
  // Text made of white space alone shrinks to the empty string, while the wide space inside the
  // next sample stays because trimming touches just the ends.
  EXPECT_EQ(trim_white_space(" \t \t"), "");
  EXPECT_EQ(trim_white_space("a\u2003b"), "a\u2003b");
}

TEST(SheetEdits, PrefixComesFromTheFileStem) {
  // Just the last extension goes, so "planta.final.dwfx" gives "planta.final". A name that is all
  // extension is kept whole, a trailing slash is ignored, and a path that ends in no usable name
  // falls back to "Extra".
  const std::pair<const char*, const char*> cases[] = {
      {"/obra/Piso 2.dwf", "Piso 2"}, {"planta.final.dwfx", "planta.final"}, {".dwfx", ".dwfx"},
      {"/obra/semext", "semext"},     {"/obra/Piso 3.dwf/", "Piso 3"},        {"/", "Extra"},
      {"/obra/..", "Extra"},          {"", "Extra"}};
  for (const auto& [path, prefix] : cases) EXPECT_EQ(appended_sheet_prefix(path), prefix) << path;
}

TEST(SheetEdits, AppendPrefixesRepeatedNamesOnce) {
  Document target;
  target.pages = pages_named({"A", "B"});
  append_sheets(target, pages_named({"A", "C", "C"}), "Piso 2");
  // "A" clashes with the target and gets the prefix. The first "C" is new and stays bare, but the
  // second clashes with it, so names added earlier in the same call count as taken.
  EXPECT_EQ(names_of(target), (std::vector<std::string>{"A", "B", "[Piso 2] A", "C", "[Piso 2] C"}));
  append_sheets(target, pages_named({"[Piso 2] A"}), "Piso 2");
  EXPECT_EQ(target.pages.back().name, "[Piso 2] [Piso 2] A");
}

TEST(SheetEdits, MergeComposesPagesAnnotationsAndMetadata) {
  auto p = std::make_shared<Document>();
  p->pages = pages_named({"Térreo", "Cobertura"});
  p->annotations = {annotation_on(1, "p1")};
  p->metadata.author = "Ana";
  p->metadata.properties = {{"k", "1"}};
  p->signatures.emplace_back();
  p->source_format = SourceFormat::Dwfx;
  // A source without pages still uses up a number: the sheet of the third source becomes "[3]
  // Corte", and the title counts three documents.
  auto empty = std::make_shared<Document>();
  auto q = std::make_shared<Document>();
  q->pages = pages_named({"Corte"});
  q->annotations = {annotation_on(0, "q1")};
  q->metadata.properties = {{"k", "2"}};

  auto merged = merge_sources({p, empty, q});
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(names_of(*merged), (std::vector<std::string>{"[1] Térreo", "[1] Cobertura", "[3] Corte"}));
  ASSERT_EQ(merged->annotations.size(), 2u);
  EXPECT_EQ(merged->annotations[0].page_index, 1u);
  // Index 0 in the last source moves up by the two pages merged before it, giving 2.
  EXPECT_EQ(merged->annotations[1].page_index, 2u);
  EXPECT_EQ(merged->annotations[1].id, "q1");
  EXPECT_EQ(merged->metadata.title, "Merge \u2014 3 documentos, 3 páginas");
  EXPECT_EQ(merged->metadata.author, "Ana");
  EXPECT_EQ(merged->metadata.description, "Documento resultante de merge");
  EXPECT_EQ(merged->metadata.properties.size(), 2u);
  EXPECT_TRUE(merged->signatures.empty());
  EXPECT_EQ(merged->source_format, SourceFormat::Dwfx);
  EXPECT_EQ(p->pages[0].name, "Térreo");
}

TEST(SheetEdits, MergeOfOneKeepsNamesAndOfTheSameTwiceShifts) {
  auto p = std::make_shared<Document>();
  p->pages = pages_named({"A", "B"});
  p->annotations = {annotation_on(1, "a")};
  auto single = merge_sources({p});
  ASSERT_TRUE(single);
  EXPECT_EQ(names_of(*single), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(single->metadata.author);
  auto twice = merge_sources({p, p});
  ASSERT_TRUE(twice);
  EXPECT_EQ(names_of(*twice), (std::vector<std::string>{"[1] A", "[1] B", "[2] A", "[2] B"}));
  EXPECT_EQ(twice->annotations[1].page_index, 3u);
}

TEST(SheetEdits, MergeDropsAnnotationsPastTheMergedSheets) {
  auto p = std::make_shared<Document>();
  p->pages = pages_named({"A"});
  // With one page per copy, "past" becomes 0 + 1 = 1 in the first copy, a sheet that exists, and 1
  // + 1 = 2 in the second, which is dropped. The largest index would wrap to 0 when 1 is added,
  // and must not land on the first sheet that way.
  p->annotations = {annotation_on(0, "kept"), annotation_on(1, "past"),
                    annotation_on(std::numeric_limits<std::size_t>::max(), "wraps")};
  auto merged = merge_sources({p, p});
  ASSERT_TRUE(merged);
  std::vector<std::pair<std::string, std::size_t>> annotations;
  for (const auto& entry : merged->annotations) annotations.emplace_back(entry.id, entry.page_index);
  EXPECT_EQ(annotations, (std::vector<std::pair<std::string, std::size_t>>{{"kept", 0}, {"past", 1}, {"kept", 1}}));
}

TEST(SheetEdits, MergeOfNothingFails) {
  auto merged = merge_sources({});
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error(), "Erro ao fazer merge: Formato inválido: Nenhum documento para merge");
}

}  // namespace
}  // namespace tavro::app
