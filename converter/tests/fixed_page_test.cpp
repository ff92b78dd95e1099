/*
 * Compares the XAML written for primitives and whole pages with exact text, so spacing, attribute
 * order and number format are all part of what is checked. Single primitives go through
 * primitive_to_xaml with a fresh context; layers, brush dictionaries and the page frame need
 * fixed_page_xaml, and the streamed form write_fixed_page_xaml. The last two tests are about size:
 * large content must give the same text whether it is handed on in pieces, written in parts or
 * built at once.
 */
#include <algorithm>
#include <numbers>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "converter/fixed_page.hpp"
#include "converter/primitive_xaml.hpp"
#include "tools/fixtures/geometry_sheets.hpp"
#include "tools/fixtures/layer_content.hpp"

namespace tavro::converter {
namespace {

// PageXamlContext keeps a reference to its resource map, so the map must outlive the context; at
// namespace scope it outlives them all.
const PageResourceMap kNoResources;

// A package that holds a font for texts in Arial.
PageResourceMap arial_font() {
  PageResourceMap resources;
  // The lookup is by the exact family string, and glyphs_font_uri puts a slash before the part
  // name, giving "/fonts/Arial.ttf".
  resources.fallback_fonts["Arial"] = "fonts/Arial.ttf";
  return resources;
}

// A new context for each call starts the image placement counts at zero again. It names no layer
// canvases, so primitives with layer content do not belong here: begin_layer looks the names up
// with at(), which throws for a missing one.
std::string xaml(const Primitive& primitive, const PageResourceMap& resources = kNoResources) {
  PageXamlContext context{resources};
  return primitive_to_xaml(primitive, context);
}

StrokeStyle black(double width = 1) { return StrokeStyle{{}, {0, 0, 0, 1}, width}; }

Page page_of(std::vector<Primitive> primitives) {
  Page page;
  page.width = 420;
  page.height = 297.5;
  page.primitives = std::move(primitives);
  return page;
}

// Every layer is declared first, in the page's order; content comes in painting order, a layer's run
// inside a canvas of its layer.
TEST(FixedPage, FrameLayersAndLineAreWrittenLineByLine) {
  Page page = page_of({});
  page.primitives.push_back(fixtures::layer_run(page, "Cotas & Eixos", {Line{black(0.5), 0, 0, 10, 5}}, false));
  page.layers.push_back(Layer{"A-01.dwg/Paredes", std::nullopt, true});
  // The space, ampersand and space of the first name each become an underscore in x:Name, while
  // Tag keeps the name itself, escaped. The path stays at two spaces inside a canvas at four,
  // because begin_layer opens no buffer for children as begin_group does, so nothing indents the
  // content again.
  EXPECT_EQ(fixed_page_xaml(page, kNoResources),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\"\n"
            "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"\n"
            "Width=\"420\" Height=\"297.5\" xml:lang=\"und\">\n"
            "  <Canvas>\n"
            "    <Canvas x:Name=\"layer_Cotas___Eixos\" Tag=\"Cotas &amp; Eixos\" Visibility=\"Hidden\"/>\n"
            "    <Canvas x:Name=\"layer_A-01.dwg/Paredes\" Tag=\"A-01.dwg/Paredes\" Visibility=\"Visible\"/>\n"
            "    <Canvas x:Name=\"layer_Cotas___Eixos\" Tag=\"Cotas &amp; Eixos\" Visibility=\"Hidden\">\n"
            "  <Path Stroke=\"#000000\" StrokeThickness=\"0.5\" Data=\"M 0,0 L 10,5\"/>\n"
            "    </Canvas>\n"
            "  </Canvas>\n"
            "</FixedPage>\n");
}

// A layer named as an earlier one gets a canvas name of its own, numbered past any other canvas's name;
// its canvas still shows the shared name.
TEST(FixedPage, LayersOfOneNameGetCanvasesOfTheirOwnNames) {
  Page page = page_of({});
  // All plain names are taken before any numbering starts. The second "A" tries 2, finds layer_A_2
  // held by the third layer and gets 3; the counter then stands at 4 for the last "A".
  for (const char* name : {"A", "A", "A_2", "A"}) page.layers.push_back(Layer{name, std::nullopt, true});
  const std::string text = fixed_page_xaml(page, kNoResources);
  EXPECT_NE(text.find("    <Canvas x:Name=\"layer_A\" Tag=\"A\" Visibility=\"Visible\"/>\n"
                      "    <Canvas x:Name=\"layer_A_3\" Tag=\"A\" Visibility=\"Visible\"/>\n"
                      "    <Canvas x:Name=\"layer_A_2\" Tag=\"A_2\" Visibility=\"Visible\"/>\n"
                      "    <Canvas x:Name=\"layer_A_4\" Tag=\"A\" Visibility=\"Visible\"/>\n"),
            std::string::npos)
      << text;
}

TEST(FixedPage, ShapesGiveOnePathEach) {
  EXPECT_EQ(xaml(Polyline{{{0, 0}, {10, 0}, {10, 5}}, black(), true}),
            "  <Path Stroke=\"#000000\" StrokeThickness=\"1\" Data=\"M 0,0 L 10,0 L 10,5 Z\"/>\n");
  // The fill rule is written for a polygon that has a fill; the unfilled one below gets neither a
  // Fill attribute nor "F1".
  EXPECT_EQ(xaml(Polygon{{{0, 0}, {1, 1}}, black(2), SolidPaint{{1, 0, 0, 1}}}),
            "  <Path Stroke=\"#000000\" StrokeThickness=\"2\" Fill=\"#ff0000\" Data=\"F1 M 0,0 L 1,1 Z\"/>\n");
  EXPECT_EQ(xaml(Polygon{{{0, 0}}, black(), NoPaint{}}),
            "  <Path Stroke=\"#000000\" StrokeThickness=\"1\" Data=\"M 0,0 Z\"/>\n");
  // With centre 10,20 and radii 5,3 the outline runs from x = 5 to x = 15 and back. Two arcs are
  // needed, since one that ends where it starts draws nothing.
  EXPECT_EQ(xaml(Ellipse{black(), NoPaint{}, 10, 20, 5, 3}),
            "  <Path Stroke=\"#000000\" StrokeThickness=\"1\" "
            "Data=\"M 5,20 A 5,3 0 1 0 15,20 A 5,3 0 1 0 5,20\"/>\n");
  // Unlike a polygon, a path states its non-zero rule even without a fill.
  Path path{{MoveTo{1, 2}, ArcTo{false, true, 5, 5, 30, 6, 2}, ClosePath{}}, black(), {}, NoPaint{}, std::nullopt};
  EXPECT_EQ(xaml(path),
            "  <Path Stroke=\"#000000\" StrokeThickness=\"1\" Data=\"F1 M 1,2 A 5,5 30 0 1 6,2 Z\"/>\n");
  // Even-odd is the XPS default.
  path.fill_rule = FillRule::EvenOdd;
  EXPECT_NE(xaml(path).find(" Data=\"M 1,2 A"), std::string::npos);
  // Without path data the element already begun is cut off again, so the result is an empty string
  // and not a Path with empty Data.
  EXPECT_EQ(xaml(Polyline{{}, black(), false}), "");
  EXPECT_EQ(xaml(Polygon{}), "");
  EXPECT_EQ(xaml(Path{}), "");
}

TEST(FixedPage, ArcFlagsFollowTheSweep) {
  // Cuts out the Data value: 6 is the length of Data=" and the last quote in the element closes
  // it, which holds while Data is the last attribute written.
  const auto data = [](double sweep) {
    const std::string text = xaml(Arc{black(), 0, 0, 10, 10, 0, sweep});
    const auto at = text.find("Data=\"");
    return text.substr(at + 6, text.rfind('"') - at - 6);
  };
  // 3.5 radians is more than a half turn, so the large-arc flag is 1; the second flag is 1 for a
  // positive sweep. The end is 10 cos 3.5, 10 sin 3.5. Exactly half a turn, on the next line,
  // still counts as small.
  EXPECT_EQ(data(3.5), "M 10,0 A 10,10 0 1 1 -9.3645668729,-3.5078322769");
  EXPECT_EQ(data(std::numbers::pi), "M 10,0 A 10,10 0 0 1 -10,0");
  EXPECT_EQ(data(std::numbers::pi / 2), "M 10,0 A 10,10 0 0 1 0,10");
  EXPECT_EQ(data(-std::numbers::pi / 2), "M 10,0 A 10,10 0 0 0 0,-10");
  // A full turn, either way, is two halves.
  EXPECT_EQ(data(2 * std::numbers::pi), "M 10,0 A 10,10 0 0 1 -10,0 A 10,10 0 0 1 10,-0");
  // The "-0" values are tiny negative sines left by rounding pi to a double: they round to zero
  // but keep their sign. A change in how the arc's end points are computed can move them.
  EXPECT_EQ(data(-2 * std::numbers::pi), "M 10,0 A 10,10 0 0 0 -10,-0 A 10,10 0 0 0 10,0");
}

// The family is written as it is, for the package read back to draw the text in the same face. A text
// for which the package holds no font names no part: it is left as a comment.
TEST(FixedPage, TextsNameTheirFontPartOrAFallback) {
  Text text;
  text.text = "a<b";
  text.font_family = "Arial Narrow, 'Sem & Tal'";
  text.x = 5;
  text.y = 6;
  text.font_size = 12;
  EXPECT_EQ(xaml(text), "  <!-- texto em (5,6) sem fonte disponível -->\n");
  PageResourceMap fallback;
  // The whole family list, comma and quotes included, is the key; it is not split into single
  // families.
  fallback.fallback_fonts[text.font_family] = "Documents/1/Resources/Fonts/DejaVuSans.ttf";
  EXPECT_EQ(xaml(text, fallback),
            "  <Glyphs OriginX=\"5\" OriginY=\"6\" FontUri=\"/Documents/1/Resources/Fonts/DejaVuSans.ttf\" "
            "FontFamily=\"Arial Narrow, &apos;Sem &amp; Tal&apos;\" "
            "FontRenderingEmSize=\"12\" Fill=\"#000000\" UnicodeString=\"a&lt;b\" BidiLevel=\"0\"/>\n");

  text.font_uri = "Resources/F1.odttf";
  text.font_family = "Arial";
  text.advances = {50, std::nullopt, 62.5};
  // A font_uri of its own does not help while the resource map has no part for it: the text still
  // becomes a comment.
  EXPECT_EQ(xaml(text).find("Glyphs"), std::string::npos);
  PageResourceMap resources;
  resources.fonts["Resources/F1.odttf"] = "Documents/1/Resources/Fonts/F1.odttf";
  EXPECT_NE(xaml(text, resources).find("FontUri=\"/Documents/1/Resources/Fonts/F1.odttf\" FontFamily=\"Arial\""),
            std::string::npos);
  // An entry with no advance stays empty between its semicolons, which keeps 62.5 on the third
  // character. The glyph index before each comma is left out, so the font's own mapping chooses
  // the glyph.
  EXPECT_NE(xaml(text, resources).find(" Indices=\",50;;,62.5\" BidiLevel"), std::string::npos);
}

TEST(FixedPage, TextMatrixAndRotationGoIntoRenderTransform) {
  Text text;
  text.text = "x";
  text.font_family = "Arial";
  text.x = 10;
  text.y = 20;
  text.matrix = {2, 0, 0, 2, 1, 1};
  const PageResourceMap arial = arial_font();
  EXPECT_NE(xaml(text, arial).find(" RenderTransform=\"2,0,0,2,1,1\" BidiLevel"), std::string::npos);
  // A quarter turn about the origin: (10, 20) stays, the baseline runs down the page.
  text.matrix = {};
  text.rotation = std::numbers::pi / 2;
  // The offsets 30,10 keep the origin in place: x = -20 + 30 = 10 and y = 10 + 10 = 20.
  EXPECT_NE(xaml(text, arial).find(" RenderTransform=\"0,1,-1,0,30,10\" BidiLevel"), std::string::npos);
  text.rotation = 0;
  EXPECT_EQ(xaml(text, arial).find("RenderTransform"), std::string::npos);
}

TEST(FixedPage, ImagesWithoutPartsBecomeComments) {
  EXPECT_EQ(xaml(Image{"foto", 5, 5, 20, 10, {}}), "  <!-- imagem em (5,5) 20×10 sem recurso disponível -->\n");
}

TEST(FixedPage, EachPlacementOfAnImagePaintsThroughItsOwnBrush) {
  // One placement is on the page and one inside a group, and both draw on the same count: the
  // brush key must follow the walk across group levels. The second matrix takes the corner 4,2 to
  // 9,5.
  Page page = page_of({Image{"foto", 5, 5, 20, 10, {}}, Group{{Image{"foto", 0, 0, 4, 2, {2, 0, 0, 2, 1, 1}}}, {}}});
  // Three bytes hold no picture size, so each Viewbox expected below is the placement's own size,
  // 20 by 10 and 4 by 2.
  page.resources.push_back({"foto", SharedBytes({1, 2, 3}), "", ResourceKind::Image});
  PageResourceMap resources;
  resources.images["foto"] = {"R0", "Documents/1/Resources/Images/page1_0_foto.png"};
  const std::string text = fixed_page_xaml(page, resources);
  EXPECT_NE(text.find("    <Canvas.Resources>\n      <ResourceDictionary>\n"
                      "        <ImageBrush x:Key=\"R0\" ImageSource=\"/Documents/1/Resources/Images/page1_0_foto.png\" "
                      "ViewportUnits=\"Absolute\" Viewport=\"5,5,20,10\" ViewboxUnits=\"Absolute\" Viewbox=\"0,0,20,10\" "
                      "Transform=\"1,0,0,1,0,0\" TileMode=\"None\"/>\n"
                      "        <ImageBrush x:Key=\"R0_1\" ImageSource=\"/Documents/1/Resources/Images/page1_0_foto.png\" "
                      "ViewportUnits=\"Absolute\" Viewport=\"0,0,4,2\" ViewboxUnits=\"Absolute\" Viewbox=\"0,0,4,2\" "
                      "Transform=\"2,0,0,2,1,1\" TileMode=\"None\"/>\n"
                      "      </ResourceDictionary>\n    </Canvas.Resources>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  <Path Data=\"M 5,5 L 25,5 L 25,15 L 5,15 Z\" Fill=\"{StaticResource R0}\"/>\n"), std::string::npos);
  // The second placement's area is its rectangle through its matrix.
  EXPECT_NE(text.find("      <Path Data=\"M 1,1 L 9,1 L 9,5 L 1,5 Z\" Fill=\"{StaticResource R0_1}\"/>\n"),
            std::string::npos);
  EXPECT_EQ(fixed_page_xaml(page_of({}), kNoResources).find("Canvas.Resources"), std::string::npos);
}

TEST(FixedPage, ImageBrushViewboxCoversTheWholePicture) {
  // A 200 x 100 PNG header without a resolution: 96 dpi.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 0, 0, 200, 0, 0, 0, 100, 8, 6, 0, 0, 0};
  // The picture is drawn at 50 by 25 but is 200 by 100 units large, one unit a pixel at 96 dpi. A
  // Viewbox of the drawn size would show just its top left part.
  Page page = page_of({Image{"a.png", 0, 0, 50, 25, {}}});
  page.resources.push_back({"a.png", SharedBytes(png), "image/png", ResourceKind::Image});
  PageResourceMap resources;
  resources.images["a.png"] = {"R0", "Documents/1/Resources/Images/page1_0_a.png"};
  EXPECT_NE(fixed_page_xaml(page, resources).find("Viewport=\"0,0,50,25\" ViewboxUnits=\"Absolute\" Viewbox=\"0,0,200,100\""),
            std::string::npos);
}

TEST(FixedPage, GroupsIndentTheirChildrenFourSpacesALevel) {
  Text text;
  text.text = "T";
  text.font_family = "Arial";
  // The last text has no characters and must leave no trace in the output.
  const Group inner{{Line{black(), 0, 0, 1, 1}, text, Text{}}, {}};
  const ClipGroup outer{{Primitive(inner)}, std::vector<PathCommand>{MoveTo{0, 0}, LineTo{5, 0}, ClosePath{}},
                        {1, 0, 0, 1, 10, 0}};
  // Each element is written at two spaces and moves in by four whenever a group around it ends, so
  // the line and the text, two groups deep, stand at ten.
  EXPECT_EQ(xaml(outer, arial_font()),
            "  <Canvas RenderTransform=\"1,0,0,1,10,0\" Clip=\"F1 M 0,0 L 5,0 Z\">\n"
            "      <Canvas>\n"
            "          <Path Stroke=\"#000000\" StrokeThickness=\"1\" Data=\"M 0,0 L 1,1\"/>\n"
            "          <Glyphs OriginX=\"0\" OriginY=\"0\" FontUri=\"/fonts/Arial.ttf\" FontFamily=\"Arial\" "
            "FontRenderingEmSize=\"0\" Fill=\"#000000\" UnicodeString=\"T\" BidiLevel=\"0\"/>\n"
            "      </Canvas>\n"
            "  </Canvas>\n");
  EXPECT_EQ(xaml(Group{}), "  <Canvas>\n  </Canvas>\n");
  // A clip that is present but empty differs from no clip: it must hide the content, so a Clip of
  // a single point is written.
  const ClipGroup clipped_away{{Line{black(), 0, 0, 1, 1}}, std::vector<PathCommand>{}, {}};
  const std::string_view opening = "  <Canvas Clip=\"F1 M 0,0 Z\">\n";
  EXPECT_EQ(xaml(clipped_away).substr(0, opening.size()), opening);
}

// A sheet whose content sits in nested groups, as a PDF page's does, is handed on in pieces of about a
// megabyte as it is written, never held whole, and the pieces make the text the groups give at once.
TEST(FixedPage, GroupedContentOfMegabytesComesInPiecesOfTheSameText) {
  std::vector<Primitive> lines;
  // At nearly 80 characters a line this makes over four megabytes in the inner group, enough to
  // pass the one-megabyte limit for open groups several times.
  for (int i = 0; i < 60'000; ++i) lines.push_back(Line{black(), 0, double(i), 100.5, double(i)});
  const Group inner{std::move(lines), {}};
  const ClipGroup outer{{Primitive(inner)}, std::nullopt, {1, 0, 0, -1, 0, 297.5}};
  const Page page = page_of({outer});
  std::string joined;
  std::size_t pieces = 0, largest = 0;
  write_fixed_page_xaml(page, kNoResources, [&](std::string_view piece) {
    joined += piece;
    ++pieces;
    largest = std::max(largest, piece.size());
  });
  EXPECT_GT(pieces, 2u);
  // Were the children kept until their group ended, they would arrive as one piece of about five
  // megabytes and fail here.
  EXPECT_LT(largest, 3u << 20) << "of " << joined.size() << " bytes";
  // primitive_to_xaml gives its device no callback, so there the groups are indented when they end
  // and not in pieces; the two ways must agree byte for byte.
  EXPECT_NE(joined.find(xaml(outer)), std::string::npos);
  EXPECT_TRUE(joined.ends_with("  </Canvas>\n  </Canvas>\n</FixedPage>\n"));
}

// A list long enough to be written in parts on the pool, at the top or inside a group, gives the text
// one thread gives: each layer's run in one canvas where the parts cut it, image brushes numbered in
// painting order, children indented alike.
TEST(FixedPage, ListsWrittenInPartsGiveTheTextOfOneThread) {
  const Page layered = fixtures::layered_random_sheet(7, 40'000);
  const Page grouped = fixtures::layered_random_sheet_in_group(7, 40'000);
  PageResourceMap resources = arial_font();
  resources.images["img"] = {"R0", "Documents/1/Resources/Images/page1_0_img.png"};
  const auto text_of = [&](const Page& page, int threads) {
    // The limit on threads lasts as long as this object, so it covers the whole writing of the
    // page and is lifted on return.
    const tbb::global_control workers(tbb::global_control::max_allowed_parallelism, threads);
    return fixed_page_xaml(page, resources);
  };
  for (const Page* page : {&layered, &grouped}) {
    const std::string one_thread = text_of(*page, 1);
    const std::string parts = text_of(*page, 4);
    // R0_9 is the brush of the tenth placement. Finding it shows that the sheet has enough images
    // for a wrong count between parts to change the text.
    ASSERT_NE(one_thread.find("StaticResource R0_9}"), std::string::npos);
    // Given both ends, mismatch stops at the end of the shorter text, so equality needs both
    // iterators at their ends; checking one would let a text pass that is merely the start of the
    // other.
    const auto differ = std::mismatch(one_thread.begin(), one_thread.end(), parts.begin(), parts.end());
    EXPECT_TRUE(differ.first == one_thread.end() && differ.second == parts.end())
        << "from byte " << differ.first - one_thread.begin() << " of " << one_thread.size() << ": "
        << std::string(differ.first, std::min(differ.first + 200, one_thread.end()));
  }
}

}  // namespace
}  // namespace tavro::converter
