/*
 * Checks that XML and XAML reading stays bounded on input built to be deep, self-expanding or very
 * long. Nesting is limited twice: parse_xml_document refuses a tree that is too deep, and the XAML
 * walkers stop at the cap themselves when given a tree loaded by other means. Entities declared in
 * a doctype stay as literal text, and malformed text gives its own error kind. A ContentBudget
 * limits how much a layer may hold, and the last test first measures a full read to size a smaller
 * budget from it.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/model/content_budget.hpp"
#include "tools/fixtures/xaml_pages.hpp"

namespace tavro::dwfx {
namespace {

// Depth of ClipGroups wrapping the first leaf, walked without recursion.
std::size_t group_depth(const Primitive& primitive) {
  std::size_t depth = 0;
  const Primitive* p = &primitive;
  while (const auto* group = std::get_if<ClipGroup>(&p->base())) {
    ++depth;
    // Needs each group to have a child. That holds for parsed canvases, because the parser gives
    // nothing for an empty one.
    p = &group->children.front();
  }
  return depth;
}

TEST(XmlDocument, NestingBeyondTheCapIsAnError) {
  const std::string deep = fixtures::nested_canvases_page(10'000);
  const auto parsed = parse_xml_document(deep);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), XmlTreeError::TooDeep);

  // The page root, the canvases and the path: exactly at the cap is still a page.
  const auto at_cap = parse_xml_document(fixtures::nested_canvases_page(kMaxXmlDepth - 2));
  // The cap minus 2 canvases plus the root and the path make exactly the cap; one canvas more,
  // just below, goes over it.
  ASSERT_TRUE(at_cap.ok());
  const auto over_cap = parse_xml_document(fixtures::nested_canvases_page(kMaxXmlDepth - 1));
  EXPECT_FALSE(over_cap.ok());

  const auto root = at_cap.value()->document_element();
  const auto primitive = parse_xaml_element(root.first_child(), {}, {});
  ASSERT_TRUE(primitive);
  // Each canvas turns into one group of its own, even without a clip or transform, so the group
  // depth equals the number of canvases.
  EXPECT_EQ(group_depth(*primitive), kMaxXmlDepth - 2);
}

TEST(XmlDocument, DeepTreeFromElsewhereStopsAtTheCap) {
  // A tree that did not go through the checked parse still cannot drive the walk past the cap.
  const std::string deep = fixtures::nested_canvases_page(10'000);
  pugi::xml_document document;
  // Loads through pugixml directly and so skips the depth check of parse_xml_document.
  ASSERT_TRUE(document.load_buffer(deep.data(), deep.size()));
  const pugi::xml_node canvas = document.document_element().first_child();
  // The path lies past the cap and is never reached, which leaves the canvases above it empty, and
  // empty canvases give no primitive. The layer and resource walks descend on their own, so each
  // is called on the same tree.
  EXPECT_FALSE(parse_xaml_element(canvas, {}, {}));
  EXPECT_EQ(parse_xaml_layer(canvas, {}, {}).content.size(), 0u);
  BrushDictionary brushes;
  parse_resource_dictionary(canvas, brushes);
  EXPECT_TRUE(brushes.empty());
}

TEST(XmlDocument, EntitiesOfTheDoctypeAreNotExpanded) {
  const std::string page = fixtures::billion_laughs_page();
  const auto parsed = parse_xml_document(page);
  ASSERT_TRUE(parsed.ok());
  const pugi::xml_node root = parsed.value()->document_element();
  const auto glyphs = parse_xaml_element(root.child("Glyphs"), {}, {});
  ASSERT_TRUE(glyphs);
  const Text& text = get_unboxed<Text>(glyphs->base());
  // The reference comes through as the six characters "&lol9;", so the text stays as short as it
  // was written. The path name below follows the same rule.
  EXPECT_EQ(text.text, "&lol9;");
  EXPECT_EQ(text.fill, (Color{0, 0, 0, 1}));
  const auto path = parse_xaml_element(root.child("Path"), {}, {});
  ASSERT_TRUE(path);
  EXPECT_EQ(std::get<Path>(path->base()).layer, "&lol9;");

  const auto external = parse_xml_document(
      "<!DOCTYPE a [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><a b=\"&ext; &amp; &#x41;&#66;\">&ext;</a>");
  ASSERT_TRUE(external.ok());
  // The predefined &amp; and the numeric references are still decoded, 0x41 to A and 66 to B; the
  // declared entity stays as written, both in an attribute and in element text.
  EXPECT_STREQ(external.value()->document_element().attribute("b").value(), "&ext; & AB");
  EXPECT_STREQ(external.value()->document_element().text().get(), "&ext;");
}

TEST(XmlDocument, DeeplyNestedDoctypeIsSkipped) {
  // Both strings open 100,000 levels before closing any, so one stack frame per level would run
  // out of stack. They differ in kind: nested declarations and nested conditional sections.
  std::string declarations, sections;
  for (int i = 0; i < 100'000; ++i) declarations += "<!A ";
  for (int i = 0; i < 100'000; ++i) declarations += ">";
  for (int i = 0; i < 100'000; ++i) sections += "<![";
  for (int i = 0; i < 100'000; ++i) sections += "]]>";
  for (const std::string& subset : {declarations, sections}) {
    const auto parsed = parse_xml_document("<!DOCTYPE a [" + subset + "]><a/>");
    // Either outcome will do; the parse must neither recurse per group nor expand anything.
    if (parsed.ok()) {
      EXPECT_STREQ(parsed.value()->document_element().name(), "a");
    }
  }
}

TEST(XmlDocument, MalformedTextIsAnError) {
  // In order: no text, an element left open, a mismatched end tag, text without an element, and an
  // attribute whose quote never closes. All share one error kind, distinct from TooDeep.
  for (const char* text : {"", "<a>", "<a></b>", "text", "<a x=\"1></a>"}) {
    const auto parsed = parse_xml_document(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error(), XmlTreeError::Malformed) << text;
  }
}

TEST(XamlBudget, ReadingStopsAtTheFirstElementTheBudgetRefuses) {
  std::string page = "<Canvas Name='layer_L'>";
  for (int n = 0; n < 100; ++n) page += "<Path Data='M0,0 L1,1' Stroke='#000000'/>";
  page += "<Canvas><Path Data='M0,0 L2,2' Stroke='#000000'/></Canvas></Canvas>";
  const auto parsed = parse_xml_document(page);
  ASSERT_TRUE(parsed.ok());
  const pugi::xml_node canvas = parsed.value()->document_element();

  ContentBudget whole;
  // Counts direct children: 100 paths and the nested canvas make 101, and the path inside that
  // canvas is not counted. The temporary dictionary lives until the end of this statement, which
  // covers the whole parse.
  EXPECT_EQ(parse_xaml_layer(canvas, BrushScope(BrushDictionary()), {}, whole).content.size(), 101u);
  EXPECT_FALSE(whole.exhausted());

  const BrushDictionary brushes;
  // A tenth of the measured cost, so the test does not depend on what a single path costs. It pays
  // for around ten of the 101 entries, hence the bound below 11.
  ContentBudget small(whole.used() / 10);
  const XamlLayer cut = parse_xaml_layer(canvas, BrushScope(brushes), {}, small);
  EXPECT_TRUE(small.exhausted());
  EXPECT_GT(cut.content.size(), 0u);
  EXPECT_LT(cut.content.size(), 11u);
}

}  // namespace
}  // namespace tavro::dwfx
