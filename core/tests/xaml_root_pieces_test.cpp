/*
 * Checks that the content of an XML root can be cut between its children and then read piece by
 * piece with the same outcome as one read of the whole. cut_root_content splits a complete text,
 * RootContentCutter makes the same cuts while the text is still arriving, and add_page_pieces
 * reads a cut root into a Page. The reference in the later tests is the uncut text: its pieces,
 * its page content, its budget use or its parse error must come out again.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/dwfx/package_sheet.hpp"
#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_root_pieces.hpp"

namespace tavro::dwfx {
namespace {

TEST(XamlRootPieces, PiecesEndBetweenChildrenWhateverMarkupHidesTheirTags) {
  // The start tag must survive a byte order mark, a declaration, a false <R> inside a comment and
  // a quoted '>/' that does not close the element.
  const std::string head = "\xEF\xBB\xBF<?xml version='1.0'?><!-- <R> --><x:R xmlns:x='u' a='>/'>";
  const std::vector<std::string> children = {
      "<P a='x>/' b=\"'\"/>",
      "<!-- </x:R> <P/> --><C><P/><![CDATA[</C></x:R>]]><?pi </x:R>?></C>",
      "text &amp; more<x:Q/>",
  };
  const std::string tail = "</x:R >\n<!-- after -->";
  const std::string text = head + children[0] + children[1] + children[2] + tail;
  const auto root = cut_root_content(text, 1);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->start_tag, head);
  // The end tag comes back without the space that the text has in "</x:R >".
  EXPECT_EQ(root->end_tag, "</x:R>");
  // P, C and x:Q count. The P inside C does not, nor do the tags inside the comment, the CDATA
  // section and the processing instruction.
  EXPECT_EQ(root->element_count, 3u);
  ASSERT_EQ(root->pieces.size(), 4u);
  EXPECT_EQ(root->pieces[0], children[0]);
  EXPECT_EQ(root->pieces[1], children[1]);
  EXPECT_EQ(root->pieces[2], "text &amp; more<x:Q/>");
  EXPECT_EQ(root->pieces[3], tail);
  for (std::size_t i = 0; i < root->pieces.size(); ++i) {
    const bool last = i + 1 == root->pieces.size();
    // The last piece carries the root's own closing tag in its tail, so adding end_tag there would
    // close the root twice.
    const std::string piece = std::string(root->start_tag) + std::string(root->pieces[i]) + (last ? "" : root->end_tag);
    EXPECT_TRUE(parse_xml_document(piece)) << piece;
  }

  // Pieces hold whole children of at least the given size; the last runs to the end.
  const auto two = cut_root_content(text, children[2].size() + 1);
  ASSERT_TRUE(two);
  // The minimum here is 21 + 1 = 22 bytes. The first child has 18, so the cut waits until after
  // the second. The third has 21, one too few, so it stays with the tail.
  ASSERT_EQ(two->pieces.size(), 2u);
  EXPECT_EQ(two->pieces[0], children[0] + children[1]);
  EXPECT_EQ(two->pieces[1], children[2] + tail);
}

TEST(XamlRootPieces, TextsThatCannotBeCutAreParsedWhole) {
  // In order: a DOCTYPE, a root without content, a root never closed, an open comment, an open
  // quote, a declaration among the children, and resources that follow another child, with and
  // without a prefix.
  const char* texts[] = {
      "<!DOCTYPE R><R><P/><P/></R>",
      "<R a='1'/>",
      "<R><P/><P/>",
      "<R><P/><!-- <P/>",
      "<R><P a='/>",
      "<R><P/><!ELEMENT P><P/></R>",
      "<R><P/><FixedPage.Resources/></R>",
      "<R><P/><x:FixedPage.Resources xmlns:x='u'/></R>",
  };
  for (const char* text : texts) EXPECT_FALSE(cut_root_content(text, 1)) << text;
  // Resources as the first child do not prevent a cut. Only their place after other content does.
  EXPECT_TRUE(cut_root_content("<R><FixedPage.Resources/><P/></R>", 1));
}

// The text handed over a few bytes at a time, each piece dropped once cut, as a page arrives while
// its part is inflated: the same pieces as cutting the whole text, or the same refusal.
TEST(XamlRootPieces, TextArrivingInChunksIsCutAsTheWholeText) {
  const std::string content =
      "<P a='x>/' b=\"'\"/><!-- </x:R> <P/> --><C><P/><![CDATA[</C></x:R>]]><?pi </x:R>?></C>"
      "text &amp; more<x:Q/><P/><P/></x:R >\n<!-- after -->";
  // These begin after the root start tag, because the cutter is given content alone. "<R>" is put
  // back for the comparison with cut_root_content.
  const std::string cannot[] = {"<P/><P/>", "<P/><!-- <P/>", "<P a='/>", "<P/><!ELEMENT P><P/></R>",
                                "<P/><FixedPage.Resources/></R>"};
  const auto cut_in_chunks = [](const std::string& text, std::size_t chunk, std::size_t piece_bytes) {
    RootContentCutter cutter(piece_bytes);
    std::vector<std::string> pieces;
    std::string held;
    std::size_t given = 0;
    while (true) {
      // Read before the call, so the cutter learns that the text is complete only when held
      // already contains its last byte.
      const bool complete = given == text.size();
      const auto cut = cutter.next(held, complete);
      if (cut.step == RootContentCutter::Step::Piece) {
        pieces.push_back(held.substr(0, cut.length));
        // The next call must see text that begins right after the cut, so the length of a later
        // piece counts from there.
        held.erase(0, cut.length);
      } else if (cut.step == RootContentCutter::Step::RootEnded) {
        // The root can end before the whole text has been handed over. The rest is added so that
        // the last piece runs to the end, as it does in cut_root_content.
        held += text.substr(given);
        pieces.push_back(held);
        return std::optional(std::make_pair(pieces, cutter.element_count()));
      } else if (cut.step == RootContentCutter::Step::CannotCut) {
        // The type is spelled out because a lambda with a deduced return type needs the same type
        // from both returns.
        return std::optional<std::pair<std::vector<std::string>, std::size_t>>();
      } else {
        EXPECT_FALSE(complete);
        const std::size_t more = std::min(chunk, text.size() - given);
        held += text.substr(given, more);
        given += more;
      }
    }
  };
  // With 1, each child ends a piece. With 30, the first child (18 bytes) joins the second, and the
  // last three (21 + 4 + 4 = 29) stay just below the minimum and go with the tail.
  for (const std::size_t piece_bytes : {std::size_t{1}, std::size_t{30}}) {
    const std::string text = "<x:R xmlns:x='u'>" + content;
    const auto whole = cut_root_content(text, piece_bytes);
    ASSERT_TRUE(whole);
    // Running through every chunk size puts breaks inside tags, quotes and closing marks such as
    // "-->", where the cutter has to wait for more.
    for (std::size_t chunk = 1; chunk <= content.size(); ++chunk) {
      const auto chunks = cut_in_chunks(content, chunk, piece_bytes);
      ASSERT_TRUE(chunks) << "chunks of " << chunk;
      EXPECT_EQ(chunks->first, std::vector<std::string>(whole->pieces.begin(), whole->pieces.end())) << chunk;
      EXPECT_EQ(chunks->second, whole->element_count) << chunk;
    }
  }
  for (const std::string& text : cannot) {
    ASSERT_FALSE(cut_root_content("<R>" + text, 1)) << text;
    for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) EXPECT_FALSE(cut_in_chunks(text, chunk, 1)) << text;
  }
}

TEST(XamlRootPieces, APageReadInPiecesIsThePageReadWhole) {
  std::string body =
      "<FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key='red' Color='#FFFF0000'/>"
      "</ResourceDictionary></FixedPage.Resources>";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    // Each path uses the brush from the first child, so pieces after the first must still find it
    // for their fills to match.
    body += "<Path Data='M " + n + ",0 l 1,1 C 1,2 3,4 5,6 Z' Fill='{StaticResource red}' Name='p" + n + "'/>";
    if (i % 7 == 0) body += "<!-- a note --><Glyphs OriginX='1' OriginY='" + n + "' FontRenderingEmSize='8' UnicodeString='T" + n + "'/>";
    if (i % 50 == 0) {
      // The named canvases return every 50 paths, about 4,000 bytes apart, so the same layer names
      // turn up in different pieces.
      body += "<Canvas Name='layer_A' RenderTransform='2,0,0,2,0,0'><Path Data='M0,0 L" + n + ",1' Stroke='#FF000000'/></Canvas>"
              "<Canvas><Canvas Name='layer_B'><Image Source='a.png' X='0' Y='0' Width='2' Height='2'/></Canvas>"
              "<Path Data='M0,0 L2,2' Stroke='#FF00FF00'/></Canvas>"
              "<Path xlink:href='b.png' Data='M0,0 L1,1'/>";
    }
  }
  const std::string text = "<FixedPage xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'"
                           " xmlns:xlink='http://www.w3.org/1999/xlink' Width='10' Height='10'>" + body + "</FixedPage>";
  const auto root = cut_root_content(text, 512);
  ASSERT_TRUE(root);
  // 300 paths of about 80 bytes give some 24,000 bytes, far more than 20 pieces of 512. The check
  // keeps the comparison from passing on a page that was hardly split.
  ASSERT_GT(root->pieces.size(), 20u);

  std::string whole_text = text;
  const auto tree = parse_xml_document_in_place(whole_text);
  ASSERT_TRUE(tree);
  Page whole, pieces;
  ContentBudget whole_budget, pieces_budget;
  add_page_content((*tree)->document_element(), {}, whole_budget, whole);
  ASSERT_TRUE(add_page_pieces(*root, {}, pieces_budget, pieces));
  EXPECT_EQ(pieces.primitives, whole.primitives);
  EXPECT_EQ(pieces.layers, whole.layers);
  // Splitting must neither charge the budget twice for shared content nor miss any.
  EXPECT_EQ(pieces_budget.used(), whole_budget.used());
  EXPECT_GT(whole.primitives.size(), 300u);
}

TEST(XamlRootPieces, APieceThatDoesNotParseFailsThePageAsParsingItWholeWould) {
  const std::string path = "<Path Data='M0,0 L1,1' Stroke='#FF000000'/>";
  std::string deep;
  // The root and the path add two levels to kMaxXmlDepth canvases, which puts the path beyond the
  // limit.
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) deep += "<Canvas>";
  deep += path;
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) deep += "</Canvas>";
  const struct {
    std::string body;
    XmlTreeError error;
  } cases[] = {
      {path + path + "<Path></Canvas>" + path, XmlTreeError::Malformed},
      {path + deep + path, XmlTreeError::TooDeep},
      {path + deep + path + "<Path></Canvas>" + path, XmlTreeError::Malformed},
  };
  for (const auto& c : cases) {
    const std::string text = "<R>" + c.body + "</R>";
    std::string whole_text = text;
    const auto whole = parse_xml_document_in_place(whole_text);
    ASSERT_FALSE(whole);
    ASSERT_EQ(whole.error(), c.error) << c.body;
    const auto root = cut_root_content(text, 1);
    // The cut succeeds even for "<Path></Canvas>", so mismatched names come to light only when the
    // piece is parsed.
    ASSERT_TRUE(root);
    Page page;
    ContentBudget budget;
    const auto read = add_page_pieces(*root, {}, budget, page);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error) << c.body;
  }
}

}  // namespace
}  // namespace tavro::dwfx
