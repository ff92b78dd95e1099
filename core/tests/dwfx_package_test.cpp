/*
 * Packages made by DwfxBuilder go through read_dwfx, and the resulting Document is checked for
 * sheet order, names, sizes, layers, resources, limits and error texts. The read helper takes in
 * the whole content at open; tests of reading on first use pass a shared stream instead and call
 * fill_page before they look at a sheet's primitives. Whole-file failures arrive as the Result's
 * error, while a fault found later in one sheet is left in that page's content_error. The package
 * from ordered_package serves several tests, so changing it shifts expectations in each of them.
 * Two tests read real files and are skipped when those are not available.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/dwfx/package_names.hpp"
#include "core/dwfx/package_reader.hpp"
#include "core/dwfx/package_resources.hpp"
#include "core/model/page_source.hpp"
#include "core/model/primitive_walk.hpp"
#include "core/support/utf.hpp"
#include "core/svg/content_bbox.hpp"
#include "tools/fixtures/dwfx_builder.hpp"
#include "core/model/page_layers.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/real_files.hpp"

namespace tavro::dwfx {
namespace {

using fixtures::DwfxBuilder;
using fixtures::PageContentSpec;
using fixtures::ZipMethod;

constexpr const char* kFontGuid = "0123456789ABCDEF0123456789ABCDEF";
// One stroked line that becomes exactly one primitive, so tests can count primitives by counting
// copies of this text; its extent ends at 10 on both axes.
constexpr const char* kPath = "<Path Data=\"M 0 0 L 10 10\" Stroke=\"#FF000000\"/>";

// The stream ends with this call, so the content has to be read at open. Only the archive limits
// can be set here; tests that bound a sheet's bytes call read_dwfx themselves.
Result<Document, CoreError> read(const std::vector<std::uint8_t>& bytes, ZipLimits limits = {}) {
  std::istringstream input(std::string(bytes.begin(), bytes.end()));
  return read_dwfx(input, {.zip = limits});
}

// The size is fixed and drawable, so an image made here is not dropped for its dimensions and only
// its reference matters.
std::string image(const std::string& source) {
  return "<Image Source=\"" + source + "\" X=\"0\" Y=\"0\" Width=\"5\" Height=\"5\"/>";
}

std::vector<std::uint8_t> font_bytes() {
  std::vector<std::uint8_t> font(64);
  for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return font;
}

// Keeps the order of the list, because the tests check the order of resources as well as their
// names.
std::vector<std::string> names_of(const std::vector<Resource>& resources) {
  std::vector<std::string> names;
  for (const Resource& r : resources) names.push_back(r.name);
  return names;
}

std::vector<std::string> layer_names(const Page& page) {
  std::vector<std::string> names;
  for (const Layer& layer : page.layers) names.push_back(layer.name);
  return names;
}

// Pages 1, 2, 3 and 12 stored as 3, 2, 1, 12 and listed by the fixed document as 1, 12, 2, 3.
DwfxBuilder ordered_package() {
  // The font is named relative to the page's folder, so finding it depends on resolving "..": from
  // Documents/1/Pages it leads to Documents/1/Resources/Fonts.
  const std::string glyphs = std::string("<Glyphs OriginX=\"1\" OriginY=\"2\" UnicodeString=\"A\" ") +
                             "FontUri=\"../Resources/Fonts/" + kFontGuid + ".odttf\"/>";
  DwfxBuilder builder;
  // Page 1 names a.png by an absolute and by a relative reference, and writes layer_B before
  // layer_A. Titles exist for pages 1 and 12 only, one in the manifest and one in a descriptor.
  // The reference to 2.fpage gives a width without a height. The single sidecar is stored beside
  // page 1.
  builder.opc_skeleton()
      .fixed_page("Documents/1/Pages/3.fpage", 300, 30, kPath)
      .fixed_page("Documents/1/Pages/2.fpage", 200, 20, kPath)
      .fixed_page("Documents/1/Pages/1.fpage", 100, 10,
                  "<Canvas Name=\"layer_B\">" + image("/Documents/1/Resources/a.png") + kPath + "</Canvas>" +
                      "<Canvas Name=\"layer_A\">" + kPath + "</Canvas>" + image("../Resources/b.png") +
                      image("../Resources/a.png") + glyphs)
      .fixed_page("Documents/1/Pages/12.fpage", 1200, 120, kPath)
      .fixed_document("Documents/1/FixedDocument.fdoc",
                      {{"Pages/1.fpage", "111", "11"},
                       {"Pages/99.fpage", "1", "1"},  // no such part: passed over
                       {"/Documents/1/Pages/12.fpage", "1212", "1313"},
                       {"2.fpage", "999", std::nullopt},
                       {"../Pages/3.fpage", std::nullopt, std::nullopt}})
      .part("manifest.xml", "<Manifest><Section name=\"page-1\" title=\"Planta\"/></Manifest>")
      .part("Documents/1/Pages/12.descriptor.xml",
            "<Descriptor name=\"page-12\"><Property name=\"title\" value=\"Corte\"/></Descriptor>")
      .part("Documents/1/Pages/1.w2x.xml", fixtures::w2x_sidecar({{"r1", "Paredes"}}, " MM ", "2.5"))
      .binary_part("Documents/1/Resources/a.png", {'A'})
      .binary_part("Documents/1/Resources/b.png", {'B'})
      .obfuscated_font(std::string("Documents/1/Resources/Fonts/") + kFontGuid + ".odttf", font_bytes());
  return builder;
}

TEST(DwfxPackage, SheetsFollowTheFixedDocumentWithTheirNamesSizesLayersAndResources) {
  auto document = read(ordered_package().build());
  ASSERT_TRUE(document) << document.error().message();
  EXPECT_EQ(document->source_format, SourceFormat::Dwfx);
  ASSERT_EQ(document->pages.size(), 4u);
  const auto& pages = document->pages;

  // Page 1 takes 111 by 11 from its reference instead of its own 100 by 10. Page 2's reference has
  // only the width 999, so its root size of 200 by 20 stands. Pages without a title are named by
  // their place among the sheets found; the missing 99.fpage uses up no number.
  struct Expected {
    const char* name;
    double width, height;
  };
  // 12 comes second although 2.fpage precedes it in the archive and its name holds "2.fpage".
  const Expected expected[] = {{"Planta", 111, 11}, {"Corte", 1212, 1313}, {"Página 3", 200, 20},
                               {"Página 4", 300, 30}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages[i].name, expected[i].name);
    EXPECT_EQ(pages[i].width, expected[i].width);
    EXPECT_EQ(pages[i].height, expected[i].height);
    // The one sidecar applies to the four sheets, and its " MM " is understood despite the spaces
    // and capitals.
    EXPECT_EQ(pages[i].paper_unit, PaperUnit::Millimeter);
    EXPECT_EQ(pages[i].plot_scale, 2.5);
    // Layer canvases get keys by position, "#0" for B and "#1" for A. Sheets without such canvases
    // have only the sidecar's key.
    const auto refs = i == 0 ? std::map<std::string, std::string>{{"#0", "B"}, {"#1", "A"}, {"r1", "Paredes"}}
                             : std::map<std::string, std::string>{{"r1", "Paredes"}};
    EXPECT_EQ(pages[i].layer_refs, refs) << "the sidecar's keys beside the layer canvases' own";
  }
  // Page 1 lists the layers of its own canvases and leaves out the sidecar's "Paredes", which is
  // listed on a sheet that has none.
  EXPECT_EQ(layer_names(pages[0]), (std::vector<std::string>{"B", "A"}));  // as written: their painting order
  EXPECT_EQ(layer_names(pages[2]), (std::vector<std::string>{"Paredes"}));

  // Relative font references resolve against the page's folder.
  const std::string font_name = std::string("../Resources/Fonts/") + kFontGuid + ".odttf";
  // Resources keep their references as written. Images come first in byte order, where "." sorts
  // before "/", and the font follows them; one sort over the whole list would put
  // "../Resources/Fonts" ahead of "../Resources/a.png".
  ASSERT_EQ(names_of(pages[0].resources),
            (std::vector<std::string>{"../Resources/a.png", "../Resources/b.png", "/Documents/1/Resources/a.png",
                                      font_name}));
  EXPECT_EQ(pages[0].resources[0].data.vector(), std::vector<std::uint8_t>{'A'});
  EXPECT_EQ(pages[0].resources[0].mime, "image/png");
  EXPECT_EQ(pages[0].resources[1].data.vector(), std::vector<std::uint8_t>{'B'});
  EXPECT_EQ(pages[0].resources[3].kind, ResourceKind::Font);
  EXPECT_EQ(pages[0].resources[3].mime, "font/ttf");
  EXPECT_EQ(pages[0].resources[3].data.vector(), font_bytes());
  // One part read once is shared by every sheet resource that names it.
  EXPECT_TRUE(pages[0].resources[0].data.shares_with(pages[0].resources[2].data));
}

// Sheets naming one obfuscated font hold one program freed once, so its bytes and every output's
// encoding of it exist once per document.
TEST(DwfxPackage, SheetsNamingOneFontShareOneDeobfuscatedProgram) {
  const std::string glyphs = std::string("<Glyphs OriginX=\"1\" OriginY=\"2\" UnicodeString=\"A\" ") +
                             "FontUri=\"../Resources/Fonts/" + kFontGuid + ".odttf\"/>";
  // The second sheet has an extra path, so the sharing cannot come from two identical pages being
  // treated as one.
  auto document = read(DwfxBuilder()
                           .opc_skeleton()
                           .fixed_page("Documents/1/Pages/1.fpage", 100, 10, glyphs)
                           .fixed_page("Documents/1/Pages/2.fpage", 100, 10, glyphs + kPath)
                           .obfuscated_font(std::string("Documents/1/Resources/Fonts/") + kFontGuid + ".odttf",
                                            font_bytes())
                           .build());
  ASSERT_TRUE(document) << document.error().message();
  ASSERT_EQ(document->pages.size(), 2u);
  ASSERT_EQ(document->pages[0].resources.size(), 1u);
  ASSERT_EQ(document->pages[1].resources.size(), 1u);
  const SharedBytes& first = document->pages[0].resources[0].data;
  EXPECT_EQ(first.vector(), font_bytes());
  EXPECT_TRUE(first.shares_with(document->pages[1].resources[0].data));
  // Compares addresses, not text: both handles must return the same cached encoding, which a
  // separate copy per sheet would not.
  EXPECT_EQ(&first.base64(), &document->pages[1].resources[0].data.base64());
}

// Layer canvases at any depth put their content, in place, into groups of their layer; canvases of one
// name are one layer, shown as the first of them says; a layer canvas's transform stays with its content.
TEST(DwfxPackage, LayerCanvasesAtAnyDepthAreRunsOfOneLayerPerName) {
  // The empty hidden canvas draws nothing but comes first, so it settles that layer A is hidden.
  // The later layer_A canvas lies two plain canvases deep and scales by 2.
  const std::string body = std::string("<Canvas Name=\"layer_A\" Visibility=\"Hidden\"/>") + kPath +
                           "<Canvas>" + kPath + "<Canvas><Canvas Name=\"layer_A\" RenderTransform=\"2,0,0,2,0,0\">" +
                           kPath + "</Canvas></Canvas></Canvas><Canvas Name=\"layer_B\">" + kPath + "</Canvas>";
  auto document = read(DwfxBuilder().opc_skeleton().fixed_page("Documents/1/Pages/1.fpage", 100, 10, body).build());
  ASSERT_TRUE(document) << document.error().message();
  const Page& page = document->pages.at(0);
  ASSERT_EQ(page.layers.size(), 2u);
  EXPECT_EQ(page.layers[0].name, "A");
  EXPECT_FALSE(page.layers[0].visible);
  EXPECT_EQ(page.layers[1].name, "B");
  EXPECT_TRUE(page.layers[1].visible);
  // The three are the bare path, the plain canvas and layer B's group; the empty canvas leaves no
  // primitive.
  ASSERT_EQ(page.primitives.size(), 3u);
  const auto& outer = std::get<ClipGroup>(page.primitives[1]);
  ASSERT_EQ(outer.children.size(), 2u);
  // The path goes from the outer canvas through its second child, the inner canvas, to the group
  // that carries the layer.
  const auto& nested_run = std::get<Group>(std::get<ClipGroup>(outer.children[1]).children.at(0));
  ASSERT_TRUE(nested_run.layer);
  EXPECT_EQ(page.layer_refs.at(*nested_run.layer), "A");
  // The scaling sits inside the layer's group, so the content keeps its transform when it is
  // handled by layer.
  EXPECT_EQ(std::get<ClipGroup>(nested_run.children.at(0)).matrix, (Matrix{2, 0, 0, 2, 0, 0}));
  EXPECT_EQ(fixtures::layer_content(page, "B").size(), 1u);
  // Layer A's line is scaled by 2 and would reach 20, so a right edge of 10 can only come from the
  // visible paths.
  EXPECT_EQ(svg::content_bbox(page)->max_x, 10) << "the hidden layer's content is left out";
}

// A layer is told by its canvas name with its layer name: canvases of one Name (x:Name or not, with
// or without the Tag that names it alike) are one layer; canvases of other Names that show the same
// layer name are layers of their own.
TEST(DwfxPackage, LayerCanvasesOfOtherNamesShowingOneNameAreLayersOfTheirOwn) {
  // Two Names alternate over four canvases. The third has no Tag, so its layer name comes from
  // what follows "layer_" in its Name. The fourth is not marked hidden, yet its layer stays hidden
  // because the second canvas came first.
  const std::string body = std::string("<Canvas x:Name=\"layer_Cotas\" Tag=\"Cotas\">") + kPath + "</Canvas>" +
                           "<Canvas Name=\"layer_Cotas_2\" Tag=\"Cotas\" Visibility=\"Hidden\">" + kPath + "</Canvas>" +
                           "<Canvas Name=\"layer_Cotas\">" + kPath + "</Canvas>" +
                           "<Canvas Name=\"layer_Cotas_2\" Tag=\"Cotas\">" + kPath + "</Canvas>";
  auto document = read(DwfxBuilder().opc_skeleton().fixed_page("Documents/1/Pages/1.fpage", 100, 10, body).build());
  ASSERT_TRUE(document) << document.error().message();
  const Page& page = document->pages.at(0);
  ASSERT_EQ(page.layers.size(), 2u);
  // Both layers show the same name, so the position and the visibility are what tell them apart
  // here.
  EXPECT_EQ(page.layers[0], (Layer{"Cotas", std::nullopt, true}));
  EXPECT_EQ(page.layers[1], (Layer{"Cotas", std::nullopt, false}));
  // The runs are told apart by position keys, since looking them up by layer name could not
  // separate the two. Each primitive must be a group with a layer for this loop to work.
  std::vector<std::string> run_layers;
  for (const Primitive& primitive : page.primitives) run_layers.push_back(*std::get<Group>(primitive).layer);
  const std::string first = layer_position_key(0), second = layer_position_key(1);
  EXPECT_EQ(run_layers, (std::vector<std::string>{first, second, first, second}));
}

// Bare file names as references: "2.fpage" is a plain suffix of "P/12.fpage", which comes first.
TEST(DwfxPackage, ReferenceToTwoNeverTakesTwelve) {
  // The package has no skeleton parts and stores 12 first. Matching by plain suffix would give the
  // first reference page 12 and swap the sheets; whole file names give widths 20 and then 120.
  auto document = read(DwfxBuilder()
                           .fixed_page("P/12.fpage", 1, 1, kPath)
                           .fixed_page("P/2.fpage", 1, 1, kPath)
                           .fixed_document("FixedDocument.fdoc", {{"2.fpage", "20", "20"}, {"12.fpage", "120", "120"}})
                           .build());
  ASSERT_TRUE(document);
  ASSERT_EQ(document->pages.size(), 2u);
  EXPECT_EQ(document->pages[0].width, 20);
  EXPECT_EQ(document->pages[1].width, 120);
}

// XPS allows UTF-16 parts; their byte-order mark tells them from UTF-8 ones.
std::vector<std::uint8_t> utf16_part(const std::string& text, bool big_endian) {
  // The mark is joined as raw bytes after the conversion: FE FF for big-endian, FF FE for
  // little-endian. It must agree with the order of the units behind it.
  const std::string units = big_endian ? "\xFE\xFF" + utf8_to_utf16be_bytes(text)
                                        : "\xFF\xFE" + utf8_to_utf16le_bytes(text);
  return std::vector<std::uint8_t>(units.begin(), units.end());
}

TEST(DwfxPackage, Utf16PartsAreReadLikeUtf8Ones) {
  // The declaration still says UTF-16 once the text has been converted for parsing, and must not
  // get in the way. The fixed document and the descriptor carry no declaration, so the byte-order
  // mark alone has to be enough.
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
  // Both byte orders appear, and page 2 is stored before page 1. Getting page 1 first therefore
  // proves that the UTF-16 fixed document was read, not just the pages.
  auto document = read(
      DwfxBuilder()
          .binary_part("Documents/1/Pages/2.fpage",
                       utf16_part(declaration + fixtures::fixed_page_xaml(20, 20, kPath), false))
          .binary_part("Documents/1/Pages/1.fpage",
                       utf16_part(declaration + fixtures::fixed_page_xaml(10, 10,
                                                    "<Glyphs OriginX=\"1\" OriginY=\"2\" UnicodeString=\"Ação €\"/>"),
                                  true))
          .binary_part("Documents/1/FixedDocument.fdoc",
                       utf16_part("<FixedDocument><PageContent Source=\"Pages/1.fpage\"/>"
                                  "<PageContent Source=\"Pages/2.fpage\"/></FixedDocument>",
                                  false))
          .binary_part("Documents/1/Pages/1.descriptor.xml",
                       utf16_part("<Descriptor name=\"page-1\"><Property name=\"title\" value=\"Planta Ç\"/></Descriptor>",
                                  true))
          .build());
  ASSERT_TRUE(document) << document.error().message();
  ASSERT_EQ(document->pages.size(), 2u);
  EXPECT_EQ(document->pages[0].name, "Planta Ç");
  EXPECT_EQ(document->pages[0].width, 10);
  // Accented letters and the euro sign need more than one byte in UTF-8, so they show that the
  // characters were converted and not simply narrowed.
  EXPECT_EQ(page_text(document->pages[0]), "Ação €");
  EXPECT_EQ(document->pages[1].width, 20);
}

// Real XPS writers name the fixed documents freely; the sequence then gives the order.
TEST(DwfxPackage, WithoutFixedDocumentFdocTheSequenceOrdersTheSheets) {
  // The second reference differs from its part in case and has no leading slash, yet is found; the
  // missing document is passed over. The third page belongs to no listed document and still has to
  // appear.
  auto document = read(
      DwfxBuilder()
          .fixed_page("Documents/1/Pages/2.fpage", 12, 12, kPath)
          .fixed_page("Documents/2/Pages/1.fpage", 21, 21, kPath)
          .fixed_page("Documents/1/Pages/1.fpage", 11, 11, kPath)
          .fixed_page("Documents/3/Pages/1.fpage", 31, 31, kPath)
          .part("FixedDocumentSequence.fdseq",
                "<FixedDocumentSequence><DocumentReference Source=\"/Documents/2/FixedDoc.fdoc\"/>"
                "<DocumentReference Source=\"documents/1/1.FDOC\"/><DocumentReference Source=\"/missing.fdoc\"/>"
                "</FixedDocumentSequence>")
          .part("Documents/1/1.fdoc",
                "<FixedDocument><PageContent Source=\"Pages/1.fpage\"/><PageContent Source=\"./Pages/2.fpage\" "
                "Width=\"120\" Height=\"130\"/></FixedDocument>")
          .part("Documents/2/FixedDoc.fdoc",
                "<FixedDocument><PageContent Source=\"/Documents/2/Pages/1.fpage\"/></FixedDocument>")
          .build());
  ASSERT_TRUE(document) << document.error().message();
  // Each width identifies its page: 21 is document 2, page 1. Page 2 of document 1 has 12 in its
  // root but 120 in its reference, so 120 also shows which size wins.
  std::vector<double> widths;
  for (const Page& page : document->pages) widths.push_back(page.width);
  // Document 2, then document 1 in its own order (sized by its reference), then the unlisted page.
  EXPECT_EQ(widths, (std::vector<double>{21, 11, 120, 31}));
}

TEST(DwfxPackage, FixedPageResourcesReachEveryElementOfThePage) {
  auto document = read(DwfxBuilder()
                           .fixed_page("Documents/1/Pages/1.fpage", 10, 10,
                                       "<FixedPage.Resources><ResourceDictionary>"
                                       "<SolidColorBrush x:Key=\"r\" Color=\"#FFFF0000\"/></ResourceDictionary>"
                                       "</FixedPage.Resources><Canvas><Path Data=\"M0,0 L1,1\" "
                                       "Fill=\"{StaticResource r}\"/></Canvas>")
                           .build());
  ASSERT_TRUE(document) << document.error().message();
  // The plain canvas becomes a group with the path inside it, and the resources element adds no
  // primitive of its own. XAML colours put alpha first, so #FFFF0000 is opaque red.
  const auto& group = std::get<ClipGroup>(document->pages.at(0).primitives.at(0));
  EXPECT_EQ(std::get<Path>(group.children.at(0)).fill, Paint(SolidPaint{{1, 0, 0, 1}}));
}

// Sizes that cannot be drawn count as not given, for sheets and images alike.
TEST(DwfxPackage, InfiniteNanZeroAndNegativeSizesAreAbsent) {
  // The height is usable in both images, so one bad dimension is enough to drop an image.
  const std::string image = "<Image X=\"0\" Y=\"0\" Width=\"NaN\" Height=\"5\" Source=\"a.png\"/>"
                            "<Image X=\"0\" Y=\"0\" Width=\"-1\" Height=\"5\" Source=\"a.png\"/>";
  // Page 1 has the bad value in its root and 100 by 100 in its reference; page 2 has it the other
  // way round, with 50 by 60 in its root. Each must end up with the usable size, whichever source
  // that is, and the bad scale in the sidecar must fall back to 1.
  for (const char* bad : {"inf", "NaN", "0", "-5"}) {
    SCOPED_TRACE(bad);
    const std::string b(bad);
    auto document =
        read(DwfxBuilder()
                 .part("Documents/1/Pages/1.fpage", "<FixedPage Width=\"" + b + "\" Height=\"" + b + "\">" + image +
                                                        kPath + "</FixedPage>")
                 .part("Documents/1/Pages/2.fpage", "<FixedPage Width=\"50\" Height=\"60\">" + std::string(kPath) +
                                                        "</FixedPage>")
                 .fixed_document("Documents/1/FixedDocument.fdoc", {{"Pages/1.fpage", "100", "100"},
                                                                   {"Pages/2.fpage", b, "100"}})
                 .part("Documents/1/Pages/1.w2x.xml", fixtures::w2x_sidecar({}, "mm", b))
                 .build());
    ASSERT_TRUE(document) << document.error().message();
    const Page& first = document->pages.at(0);
    EXPECT_EQ(first.width, 100);
    EXPECT_EQ(first.plot_scale, 1);
    EXPECT_EQ(first.primitives.size(), 1u);  // the path; neither image
    EXPECT_EQ(document->pages.at(1).width, 50);
  }
  // With no usable size in either place, and minus infinity refused like the rest, the default
  // sheet size applies.
  auto bare = read(DwfxBuilder().part("P/1.fpage", "<FixedPage Width=\"inf\" Height=\"-inf\"/>").build());
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->pages.at(0).width, 793.7);
  EXPECT_EQ(bare->pages.at(0).height, 1122.8);
}

// Documents are compared whole, so a method that changed a single resource byte or primitive would
// show. Stored serves as the reference because it involves no decompression.
TEST(DwfxPackage, OpensTheSameUnderEveryCompressionMethod) {
  auto reference = read(ordered_package().build(ZipMethod::Stored));
  ASSERT_TRUE(reference);
  for (const ZipMethod method : fixtures::kAllZipMethods) {
    SCOPED_TRACE(static_cast<int>(method));
    auto document = read(ordered_package().build(method));
    ASSERT_TRUE(document) << document.error().message();
    EXPECT_EQ(*document, *reference);
  }
}

TEST(DwfxPackage, WholeFileFailuresCarryTheirMessages) {
  const std::string not_package = "Formato inválido: Ficheiro não é um DWFx válido (não é um pacote ZIP/OPC)";
  const std::string no_sheet = "Formato inválido: Nenhuma página encontrada no ficheiro DWFx";
  const auto good = ordered_package().build();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    CoreError::Kind kind;
    std::string message;
  };
  const std::string pdf = "%PDF-1.7\n1 0 obj\n";
  // Well-formed XML with 300 nested canvases, beyond the limit of 256 levels. It has to be refused
  // for its depth and not for its syntax.
  std::string deep = "<FixedPage>";
  for (int level = 0; level < 300; ++level) deep += "<Canvas>";
  for (int level = 0; level < 300; ++level) deep += "</Canvas>";
  deep += "</FixedPage>";
  // When several pages fail, the error names the first in the archive, a.fpage. The truncated
  // package still begins like a ZIP but has lost the directory at its end, so it counts as a
  // broken archive and not as a foreign format.
  const Case cases[] = {
      {"pdf", {pdf.begin(), pdf.end()}, CoreError::Kind::InvalidFormat, not_package},
      {"three bytes", {'P', 'K', 3}, CoreError::Kind::InvalidFormat, not_package},
      {"no page", DwfxBuilder().opc_skeleton().build(), CoreError::Kind::InvalidFormat, no_sheet},
      {"pages that do not parse",
       DwfxBuilder().part("a.fpage", "<FixedPage>").part("b.fpage", "not xml").build(),
       CoreError::Kind::Xml, "Erro de parsing XML: a.fpage: XML mal formado"},
      {"a page nested too deep", DwfxBuilder().part("a.fpage", deep).build(), CoreError::Kind::Xml,
       "Erro de parsing XML: a.fpage: elementos encaixados a mais de 256 níveis"},
      {"truncated", {good.begin(), good.begin() + static_cast<long>(good.size() / 2)}, CoreError::Kind::Zip, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = read(c.bytes);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().kind(), c.kind);
    // The truncated case leaves its message empty because only the kind of error is fixed there.
    if (!c.message.empty()) {
      EXPECT_EQ(document.error().message(), c.message);
    }
  }
}

// Nothing lists the pages, so archive order rules, and the extension is recognized in capitals
// too. The unreadable second page is left out but keeps its number, which makes the next sheet
// "Página 3". The empty page gets the default size and, without a sidecar, pixel units and a scale
// of 1.
TEST(DwfxPackage, BarePackageKeepsArchiveOrderRootSizesAndCountsUnreadablePages) {
  auto document = read(DwfxBuilder()
                           .fixed_page("p/b.FPAGE", 50, 60, kPath)
                           .part("p/bad.fpage", "<FixedPage><Path></FixedPage>")
                           .part("p/a.fpage", "<FixedPage/>")
                           .build());
  ASSERT_TRUE(document) << document.error().message();
  ASSERT_EQ(document->pages.size(), 2u);
  EXPECT_EQ(document->pages[0].name, "Página 1");
  EXPECT_EQ(document->pages[0].width, 50);
  EXPECT_EQ(document->pages[0].height, 60);
  EXPECT_EQ(document->pages[0].paper_unit, PaperUnit::Pixel);
  EXPECT_EQ(document->pages[0].plot_scale, 1);
  EXPECT_EQ(document->pages[1].name, "Página 3");
  EXPECT_EQ(document->pages[1].width, 793.7);
  EXPECT_EQ(document->pages[1].height, 1122.8);
  EXPECT_FALSE(document->content_truncated) << "a damaged page is no budget's refusal";
}

// Read on first use, a sheet's size comes from its page's root start tag alone: a damaged body is
// found when the content is read, while a page whose start tag cannot be read alone is read whole as
// at open, and left out when it does not parse.
TEST(DwfxPackage, SheetsReadOnFirstUseAreSizedAsAtOpenFromTheRootStartTag) {
  // Comments of 71,680 and 10,240 dashes push the start tag deep into the part, at two different
  // distances, where reading a short beginning may not reach it.
  const std::string long_comment = "<!--" + std::string(70u << 10, '-') + "-->";
  // The first page surrounds its start tag with traps: a byte-order mark, a commented-out
  // FixedPage, a ">" inside an attribute, and character references. "&#55;0" decodes to 70 and
  // "3&#x30;" to 30.
  const auto package = DwfxBuilder()
                           .part("p/1.fpage", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- <FixedPage Width=\"1\"> -->"
                                              "<FixedPage Tag='a>b' Width=\"&#55;0\" Height=\"3&#x30;\">" +
                                                  std::string(kPath) + "</FixedPage>")
                           .part("p/2.fpage", "<FixedPage Height=\"40\"/>")
                           .binary_part("p/3.fpage", utf16_part(fixtures::fixed_page_xaml(20, 25, kPath), true))
                           .part("p/4.fpage", long_comment + fixtures::fixed_page_xaml(12, 13, kPath))
                           .part("p/4b.fpage", "<!--" + std::string(10u << 10, '-') + "-->" +
                                                   fixtures::fixed_page_xaml(14, 15, kPath))
                           .part("p/5.fpage", "<!DOCTYPE FixedPage><FixedPage Width=\"5\" Height=\"6\"/>")
                           .part("p/6.fpage", "<FixedPage Width=\"8\" Height=\"9\"><Path></FixedPage>")
                           .part("p/7.fpage", "<FixedPage Width=\"8\"")
                           .part("p/8.fpage", "not xml")
                           .build();
  std::istringstream whole_input(std::string(package.begin(), package.end()));
  const auto at_open = read_dwfx(whole_input);
  // The stream is shared because the document still needs it after this call, when fill_page reads
  // the content.
  auto on_first_use = read_dwfx(std::make_shared<std::istringstream>(std::string(package.begin(), package.end())),
                                {}, ContentReading::OnFirstUse);
  ASSERT_TRUE(at_open) << at_open.error().message();
  ASSERT_TRUE(on_first_use) << on_first_use.error().message();
  // Pages 7 and 8 are dropped both ways. Page 6 has a sound start tag over a damaged body, so
  // reading at open drops it, while reading on first use keeps it as a seventh sheet.
  ASSERT_EQ(at_open->pages.size(), 6u);
  ASSERT_EQ(on_first_use->pages.size(), 7u);
  // The second page gives only a height, so the default fills in the width and 40 is kept. A
  // root's dimensions are completed one by one, unlike a reference's, which count only as a pair.
  const std::pair<double, double> sizes[] = {{70, 30}, {793.7, 40}, {20, 25}, {12, 13}, {14, 15}, {5, 6}, {8, 9}};
  for (std::size_t i = 0; i < on_first_use->pages.size(); ++i) {
    SCOPED_TRACE(i);
    const Page& page = on_first_use->pages[i];
    EXPECT_EQ(page.name, "Página " + std::to_string(i + 1));
    EXPECT_EQ(std::pair(page.width, page.height), sizes[i]);
    // The size was checked before this point, so it is known while the content is still unread.
    // The page is then filled in place, and the reference taken above sees the new primitives.
    EXPECT_TRUE(has_unread_content(*on_first_use, i));
    fill_page(*on_first_use, i);
    // The last sheet exists only in the document read on first use and has nothing to be compared
    // with.
    if (i < at_open->pages.size()) {
      EXPECT_EQ(at_open->pages[i].name, page.name);
      EXPECT_EQ(std::pair(at_open->pages[i].width, at_open->pages[i].height), sizes[i]);
      EXPECT_EQ(page.primitives.size(), at_open->pages[i].primitives.size());
      EXPECT_FALSE(page.content_error);
    }
  }
  // A fault in the body found this late stays with its sheet, and the rest of the document remains
  // usable.
  EXPECT_EQ(on_first_use->pages.back().content_error, "Erro de parsing XML: p/6.fpage: XML mal formado");

  // With no page left, the error is the first page's that could not be read, as at open.
  const auto unreadable = DwfxBuilder().part("p/7.fpage", "<FixedPage Width=\"8\"").part("p/8.fpage", "no").build();
  // Neither start tag can be read, so the document already fails at open even though content was
  // to be read later.
  const auto refused = read_dwfx(std::make_shared<std::istringstream>(std::string(unreadable.begin(), unreadable.end())),
                                 {}, ContentReading::OnFirstUse);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Erro de parsing XML: p/7.fpage: XML mal formado");
}

TEST(DwfxPackage, SidecarUnitsScalesAndLayerReferences) {
  struct Case {
    std::string units, scale;
    PaperUnit unit;
    double plot_scale;
  };
  // Units are trimmed and matched ignoring case; an unknown one falls back to pixels. A scale of 0
  // or -2 gives 1, while " 48 " is read as 48.
  const Case cases[] = {{"MM", "0", PaperUnit::Millimeter, 1},
                        {"metre", "-2", PaperUnit::Pixel, 1},
                        {" Inches ", " 48 ", PaperUnit::Inch, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    auto document = read(DwfxBuilder()
                             .fixed_page("Pages/1.fpage", 10, 10, kPath)
                             .part("Pages/descriptor.xml", "<W2X/>")  // descriptors are never sidecars
                             .part("Pages/s.xml", fixtures::w2x_sidecar({{"k1", "B"}, {"k2", "A"}, {"k3", "B"}},
                                                                        c.units, c.scale))
                             .build());
    ASSERT_TRUE(document);
    const Page& page = document->pages[0];
    EXPECT_EQ(page.paper_unit, c.unit);
    EXPECT_EQ(page.plot_scale, c.plot_scale);
    // Three keys name two layers, so the duplicate is merged and the names are sorted, unlike
    // layers from canvases, which keep their painting order. The three keys themselves remain in
    // layer_refs.
    EXPECT_EQ(layer_names(page), (std::vector<std::string>{"A", "B"}));
    // A layer known only from the sidecar is listed even though nothing on the page is drawn on
    // it.
    EXPECT_TRUE(fixtures::layer_content(page, "A").empty());
    EXPECT_EQ(page.layer_refs.size(), 3u);
  }
}

TEST(DwfxPackage, ImagesAreFoundIgnoringCaseFontsOnlyWhereReferenced) {
  // The two font references differ only in case, as do the two font parts, but just one reference
  // matches a part exactly.
  const std::string body = image("Images/Photo.PNG") + image("1.png") +
                           "<Glyphs OriginX=\"0\" OriginY=\"0\" UnicodeString=\"x\" FontUri=\"Fonts/ARIAL.odttf\"/>"
                           "<Glyphs OriginX=\"0\" OriginY=\"0\" UnicodeString=\"x\" FontUri=\"Fonts/Arial.odttf\"/>";
  auto document = read(DwfxBuilder()
                           .fixed_page("Documents/1/Pages/1.fpage", 10, 10, body)
                           .binary_part("Documents/1/Resources/images/photo.png", {'P'})
                           .binary_part("Documents/1/Resources/images/11.png", {'X'})
                           .binary_part("Documents/1/Resources/images/1.png", {'1'})
                           .binary_part("Documents/1/Pages/Fonts/arial.odttf", std::vector<std::uint8_t>(40, 9))
                           .binary_part("Documents/1/Pages/Fonts/Arial.odttf", std::vector<std::uint8_t>(40, 7))
                           .build());
  ASSERT_TRUE(document);
  const auto& resources = document->pages[0].resources;
  // The ARIAL reference finds no part and yields no resource, while Photo.PNG is found as
  // photo.png. The fonts' fill bytes, 9 and 7, show which of the two parts was taken.
  ASSERT_EQ(names_of(resources), (std::vector<std::string>{"1.png", "Images/Photo.PNG", "Fonts/Arial.odttf"}));
  EXPECT_EQ(resources[0].data.vector(), std::vector<std::uint8_t>{'1'});  // not 11.png, listed first
  EXPECT_EQ(resources[1].data.vector(), std::vector<std::uint8_t>{'P'});
  EXPECT_EQ(resources[2].data.vector(), std::vector<std::uint8_t>(40, 7));  // no GUID: stays as read
}

TEST(DwfxPackage, OversizedPartsAreSkippedLikeUnreadableOnesAndNoted) {
  // These are 8 MiB of spaces, well over the 1 MiB entry cap given below, and they leave the XML
  // around them well-formed. The parts are therefore refused for their size alone.
  const std::string zeros(8u << 20, ' ');
  auto document = read(DwfxBuilder()
                           .fixed_page("Pages/1.fpage", 10, 10, kPath)
                           .part("Pages/2.fpage", "<FixedPage>" + zeros + "</FixedPage>")
                           .part("Pages/bomb.xml", "<W2X Units=\"mm\">" + zeros + "</W2X>")
                           .build(),
                       {.entry_cap = 1u << 20});
  ASSERT_TRUE(document) << document.error().message();
  ASSERT_EQ(document->pages.size(), 1u);
  // The oversized sidecar would have set millimetres; skipping it leaves the default unit.
  EXPECT_EQ(document->pages[0].paper_unit, PaperUnit::Pixel);
  EXPECT_TRUE(document->content_truncated) << "a sheet over a size limit is never left out silently";
}

TEST(DwfxPackage, TheCallersLimitsBoundWhatASheetKeeps) {
  // A hundred equal paths make the budget easy to work out: a tenth of their measured bytes can
  // pay for ten at most.
  std::string paths;
  for (int n = 0; n < 100; ++n) paths += kPath;
  const auto package = DwfxBuilder().fixed_page("Pages/1.fpage", 10, 10, paths).build();
  std::istringstream whole_input(std::string(package.begin(), package.end()));
  const auto whole = read_dwfx(whole_input);
  ASSERT_TRUE(whole) << whole.error().message();
  ASSERT_EQ(whole->pages[0].primitives.size(), 100u);
  EXPECT_FALSE(whole->content_truncated);

  std::istringstream bounded_input(std::string(package.begin(), package.end()));
  const std::uint64_t ten_paths = primitives_bytes(whole->pages[0].primitives) / 10;
  // Only the bytes kept per sheet are bounded; the archive limits stay at their defaults, so the
  // part itself is still read.
  const auto bounded = read_dwfx(bounded_input, {.zip = {}, .sheet_bytes = ten_paths});
  ASSERT_TRUE(bounded) << bounded.error().message();
  // Spending the budget shortens the sheet without emptying it, and the document still opens. The
  // lower bound is loose, so fewer than ten paths are accepted.
  EXPECT_GT(bounded->pages[0].primitives.size(), 0u);
  EXPECT_LE(bounded->pages[0].primitives.size(), 10u);
  EXPECT_TRUE(bounded->content_truncated);
}

// A page of more text than one piece, read on first use, as the viewer reads it.
Result<Document, CoreError> read_on_first_use(const std::string& body, const ReadLimits& limits) {
  // The package is a local buffer, but the stream below owns a copy of it, so the returned
  // document can go on reading after this function ends.
  const auto package = DwfxBuilder().fixed_page("Pages/1.fpage", 10, 10, body).build();
  auto document = read_dwfx(std::make_shared<std::istringstream>(std::string(package.begin(), package.end())),
                            limits, ContentReading::OnFirstUse);
  // A failed open is returned untouched for the caller to check. Otherwise the only page is filled
  // here, so callers find its content or its content_error ready.
  if (document) fill_page(*document, 0);
  return document;
}

TEST(DwfxPackage, ABigPageIsParsedOnlyUntilTheBudgetIsSpentAndStillWarns) {
  std::string paths;
  std::size_t count = 0;
  // Each path takes 47 characters, so reaching 3 MiB takes 66,931 of them. The count is kept
  // because the number of primitives must match it exactly.
  for (; paths.size() < (3u << 20); ++count) paths += kPath;
  const auto well_formed = read_on_first_use(paths, {});
  ASSERT_TRUE(well_formed) << well_formed.error().message();
  const PrimitiveList& all = well_formed->pages[0].primitives;
  ASSERT_EQ(all.size(), count);
  EXPECT_FALSE(well_formed->content_truncated);

  // Past the budget the page is not well-formed: only a reader that parses the whole page sees it.
  const std::string broken = paths + "<Path></Canvas>";
  // Opening succeeds despite the broken end, because the fault lies in the body and shows only
  // once the page is filled.
  const auto whole = read_on_first_use(broken, {});
  ASSERT_TRUE(whole) << whole.error().message();
  EXPECT_EQ(whole->pages[0].content_error, "Erro de parsing XML: Pages/1.fpage: XML mal formado");

  // The paths are alike, so the total divided by their count is the cost of one, and a hundred
  // times that pays for exactly a hundred.
  const std::uint64_t hundred_paths = primitives_bytes(all) / count * 100;
  const auto bounded = read_on_first_use(broken, {.zip = {}, .sheet_bytes = hundred_paths});
  ASSERT_TRUE(bounded) << bounded.error().message();
  EXPECT_FALSE(bounded->pages[0].content_error) << *bounded->pages[0].content_error;
  const PrimitiveList& kept = bounded->pages[0].primitives;
  ASSERT_EQ(kept.size(), 100u);
  // The count checked just above keeps this three-argument comparison inside the full list. The
  // paths kept must be the same as the first hundred of an unbounded reading.
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
  EXPECT_TRUE(bounded->content_truncated) << "what the budget refused is never left out silently";
}

// A page of several pieces reads the same whether its part arrives in one chunk (deflated) or in many
// (stored), on first use or at open.
TEST(DwfxPackage, ABigPageReadsTheSameHoweverItsPartArrives) {
  // The numbers change from path to path, so a piece that was lost, repeated or put in the wrong
  // place would alter the list; identical paths could hide that.
  std::string paths;
  for (int i = 0; paths.size() < (3u << 20); ++i) {
    paths += "<Path Data=\"M " + std::to_string(i) + " 0 L 10 " + std::to_string(i % 97) + "\" Stroke=\"#FF000000\"/>";
  }
  DwfxBuilder builder;
  builder.fixed_page("Pages/1.fpage", 10, 10, paths);
  // Holds one copied list per combination of method and reading, four in all, so that they outlive
  // their documents. Inside this test the name hides the read helper.
  std::vector<PrimitiveList> read;
  for (const ZipMethod method : {ZipMethod::Deflate, ZipMethod::Stored}) {
    const auto package = builder.build(method);
    for (const ContentReading reading : {ContentReading::OnFirstUse, ContentReading::AtOpen}) {
      auto document = read_dwfx(std::make_shared<std::istringstream>(std::string(package.begin(), package.end())),
                                {}, reading);
      ASSERT_TRUE(document) << document.error().message();
      // Called for both ways of reading, so a page already read at open has to come through this
      // call unchanged.
      fill_page(*document, 0);
      EXPECT_FALSE(document->pages[0].content_error);
      read.push_back(document->pages[0].primitives);
    }
  }
  // At roughly 51 characters a path, 3 MiB holds about 60,000 of them. The bound makes sure that
  // long lists are compared and not four empty ones.
  ASSERT_GT(read[0].size(), 30'000u);
  for (const PrimitiveList& list : read) EXPECT_TRUE(std::equal(list.begin(), list.end(), read[0].begin(), read[0].end()));
}

// The page is inflated and checked only as far as the sheet's budget takes: text that is not UTF-8
// past it is never seen, as markup that is not well-formed is never parsed.
TEST(DwfxPackage, ABigPageIsInflatedOnlyUntilTheBudgetIsSpent) {
  std::string paths;
  while (paths.size() < (4u << 20)) paths += kPath;
  // The byte FF cannot occur in UTF-8. It comes after 4 MiB of sound paths, so a reader meets it
  // only if it goes on to the end of the page.
  const std::string body = paths + "<Path Data=\"\xFF\"/>";
  const auto whole = read_on_first_use(body, {});
  ASSERT_TRUE(whole) << whole.error().message();
  EXPECT_EQ(whole->pages[0].content_error, "Erro de parsing XML: Pages/1.fpage: não é texto UTF-8");

  const auto small = read_on_first_use(kPath, {});
  ASSERT_TRUE(small) << small.error().message();
  // The cost of one path is measured on a small page of its own, so the budget does not rest on
  // reading the large one.
  const std::uint64_t hundred_paths = primitives_bytes(small->pages[0].primitives) * 100;
  // The same body that just gave an error reads without one: a hundred paths are kept, the bad
  // byte lies beyond them, and only the truncation is noted.
  const auto bounded = read_on_first_use(body, {.sheet_bytes = hundred_paths});
  ASSERT_TRUE(bounded) << bounded.error().message();
  EXPECT_FALSE(bounded->pages[0].content_error) << *bounded->pages[0].content_error;
  EXPECT_EQ(bounded->pages[0].primitives.size(), 100u);
  EXPECT_TRUE(bounded->content_truncated);
}

// Pages of several pieces whose later pieces cannot be read piece by piece are read whole, as before:
// their faults are told, and page resources written late still reach the paths before them.
TEST(DwfxPackage, ABigPageWithALateFaultIsReadWhole) {
  std::string paths;
  while (paths.size() < (3u << 20)) paths += kPath;
  // The brush is used by the first path but defined after 3 MiB of others. A reader that finished
  // the early pieces for good would leave this path without its fill.
  const std::string brush = "<Path Data=\"M 0 0 L 1 1\" Fill=\"{StaticResource b}\"/>";
  const std::string resources =
      "<FixedPage.Resources><ResourceDictionary><SolidColorBrush Key=\"b\" Color=\"#FF0000FF\"/>"
      "</ResourceDictionary></FixedPage.Resources>";
  // The first fault is a declaration that is not allowed in content, the second a canvas closed by
  // the wrong tag with another 3 MiB behind it. The third body is sound and only defines its
  // resources late.
  const struct {
    std::string body;
    std::optional<std::string> error;
  } cases[] = {
      {paths + "<!ELEMENT P>", "Erro de parsing XML: Pages/1.fpage: XML mal formado"},
      {paths + "<Canvas>" + kPath + "</Path>" + paths, "Erro de parsing XML: Pages/1.fpage: XML mal formado"},
      {brush + paths + resources, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto document = read_on_first_use(c.body, {});
    ASSERT_TRUE(document) << document.error().message();
    const Page& page = document->pages[0];
    // Only the last 40 characters are shown on failure, since the bodies run to megabytes and
    // differ near the end.
    EXPECT_EQ(page.content_error, c.error) << c.body.substr(c.body.size() - 40);
    if (c.error) continue;
    // The brush path was written first, so it is the front primitive. #FF0000FF has its alpha
    // first and is opaque blue.
    const auto* path = std::get_if<Path>(&page.primitives.front());
    ASSERT_TRUE(path);
    EXPECT_EQ(path->fill, Paint(SolidPaint{Color{0, 0, 1, 1}}));
  }
}

// A big page whose first piece does not parse tells that piece's fault, as when the page is read whole.
TEST(DwfxPackage, ABigPageWithAnEarlyFaultTellsIt) {
  std::string paths;
  while (paths.size() < (3u << 20)) paths += kPath;
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<Canvas>";
  for (int i = 0; i < 300; ++i) deep += "</Canvas>";
  // The first body opens a canvas, runs through 3 MiB inside it and then closes it with the wrong
  // tag, so nothing before the fault stands complete at the top level. The second goes 300 levels
  // deep at its very start, and the message must name the depth, not the syntax.
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {"<Canvas>" + paths + "</Path>" + paths, "Erro de parsing XML: Pages/1.fpage: XML mal formado"},
      {deep + paths, "Erro de parsing XML: Pages/1.fpage: elementos encaixados a mais de 256 níveis"},
  };
  for (const auto& c : cases) {
    const auto document = read_on_first_use(c.body, {});
    ASSERT_TRUE(document) << document.error().message();
    EXPECT_EQ(document->pages[0].content_error, c.error) << c.body.substr(0, 40);
  }
}

// A budget of exactly the package's bytes: reading any part twice would spend it before the last sheet.
TEST(DwfxPackage, ReadsEveryPartAtMostOnce) {
  DwfxBuilder builder;
  std::uint64_t total = 0;
  // Adds up the uncompressed text of each part along with storing it. A part added to the builder
  // directly would be missing from the total and make the budget too small.
  const auto add = [&](const std::string& name, const std::string& text) {
    builder.part(name, text);
    total += text.size();
  };
  constexpr int kSheets = 40;
  // Each sheet brings a page, a descriptor and a dictionary that is XML but no sidecar. The real
  // sidecar comes after the dictionaries, so a search for it has to pass over 40 of them, and
  // repeating that for a second sheet would already exceed the budget.
  for (int i = 1; i <= kSheets; ++i) {
    const std::string n = std::to_string(i);
    add("Documents/1/Pages/" + n + ".fpage",
        fixtures::fixed_page_xaml(10, 10, image("../Resources/shared.png") + kPath));
    add("Documents/1/Pages/dict" + n + ".xml",
        "<ResourceDictionary><SolidColorBrush Key=\"b\" Color=\"#FF0000FF\"/></ResourceDictionary>");
    add("Documents/1/Pages/" + n + ".descriptor.xml",
        "<Descriptor name=\"page-" + n + "\"><Property name=\"title\">S" + n + "</Property></Descriptor>");
  }
  add("Documents/1/Pages/z.xml", fixtures::w2x_sidecar({{"r", "L"}}, "mm", "2"));
  add("Documents/1/Resources/shared.png", "PNG");
  // The budget leaves no spare byte. The image is named by every sheet yet paid for once, which is
  // why its bytes must be shared.
  auto document = read(builder.build(), {.total_budget = total});
  ASSERT_TRUE(document) << document.error().message();
  ASSERT_EQ(document->pages.size(), static_cast<std::size_t>(kSheets));
  const Page& last = document->pages.back();
  // The last sheet is the one to suffer if the budget ran out early, so its title, unit and image
  // are checked. The title here is the property's text, while other descriptors in these tests
  // give it as an attribute.
  EXPECT_EQ(last.name, "S" + std::to_string(kSheets));
  EXPECT_EQ(last.paper_unit, PaperUnit::Millimeter);
  ASSERT_EQ(last.resources.size(), 1u);
  EXPECT_TRUE(last.resources[0].data.shares_with(document->pages.front().resources[0].data));
}

TEST(DwfxPackageNames, HelpersFollowTheirRules) {
  // Parent steps are simply cut out and no folder is taken back: "a/../b" becomes "a/b".
  // resolve_part_reference below does climb, so the two are not interchangeable.
  EXPECT_EQ(strip_parent_refs("../a/../b/../../c"), "a/b/c");
  // A numbered page under Pages gives "page-" and its number, and a page under sections gives the
  // name of its section folder. Other paths give an empty key.
  EXPECT_EQ(page_part_key("Documents/1/Pages/3.fpage"), "page-3");
  EXPECT_EQ(page_part_key("dwf/sections/com.x.1/page.fpage"), "com.x.1");
  EXPECT_EQ(page_part_key("sections/"), "");
  EXPECT_EQ(page_part_key("Other/3.fpage"), "");
  // The candidates run from the reference without its leading slashes, through the page's folder,
  // to that folder's parent. A page folder at the top level has no parent to try, so "Pages" gives
  // only two further down.
  EXPECT_EQ(resource_candidates("//Res/a.png", "Documents/1/Pages"),
            (std::vector<std::string>{"Res/a.png", "Documents/1/Pages/Res/a.png", "Documents/1/Res/a.png"}));
  EXPECT_EQ(resolve_part_reference("../Resources/./f.odttf", "Documents/1/Pages"), "Documents/1/Resources/f.odttf");
  EXPECT_EQ(resolve_part_reference("/Resources/f.odttf", "Documents/1/Pages"), "Resources/f.odttf");
  // Three steps up from a folder two levels deep would leave the package, and the answer is an
  // empty name.
  EXPECT_EQ(resolve_part_reference("../../../f", "a/b"), "");
  EXPECT_EQ(resource_candidates("a.png", "Pages"), (std::vector<std::string>{"a.png", "Pages/a.png"}));
  EXPECT_EQ(image_mime_for_name("X.JPEG"), "image/jpeg");
  EXPECT_EQ(image_mime_for_name("a.wdp"), "image/vnd.ms-photo");
  // An extension that is not recognized gives PNG for images and OTF for fonts; it is not an
  // error.
  EXPECT_EQ(image_mime_for_name(".gi"), "image/png");
  EXPECT_EQ(font_mime_for_name("a.WOFF2"), "font/woff2");
  EXPECT_EQ(font_mime_for_name("a.bin"), "font/otf");
}

// Real packages written by other programs: each opens, or fails with a whole-file message.
TEST(DwfxPackage, RealPackagesOpenOrFailCleanly) {
  REAL_FILES_OR_SKIP(real_files);
  for (const auto& entry : std::filesystem::directory_iterator(real_files)) {
    const std::string ext = entry.path().extension().string();
    // The extension is compared as written, so files with capitals in it are passed over like
    // other formats.
    if (ext != ".dwfx" && ext != ".xps" && ext != ".oxps") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    auto document = read_dwfx(file);
    if (!document) {
      const auto kind = document.error().kind();
      // An XML failure is not accepted: it would mean that a real package had pages and none of
      // them could be parsed.
      EXPECT_TRUE(kind == CoreError::Kind::InvalidFormat || kind == CoreError::Kind::Zip)
          << document.error().message();
      continue;
    }
    EXPECT_FALSE(document->pages.empty());
  }
}

TEST(DwfxPackage, TyrannosaurusIsOneA1SheetWithItsOutline) {
  REAL_FILES_OR_SKIP(real_files);
  std::ifstream file(real_files / "dwfx-tyrannosaurus.dwfx", std::ios::binary);
  auto document = read_dwfx(file);
  ASSERT_TRUE(document) << document.error().message();
  ASSERT_EQ(document->pages.size(), 1u);
  const Page& page = document->pages[0];
  // An A1 sheet is 841 by 594 mm, and XPS counts 96 units to the inch: 841 / 25.4 * 96 is about
  // 3178.6, and 594 gives about 2245.0. The tolerance of 1 allows for rounding in the file.
  EXPECT_NEAR(page.width, 3178, 1);
  EXPECT_NEAR(page.height, 2245, 1);
  std::size_t paths = 0;
  // A lambda cannot call itself by name, so it receives itself as an argument. The return type is
  // written out because it could not be deduced from a body that calls itself.
  const auto count = [&](const auto& self, const std::vector<Primitive>& primitives) -> void {
    for (const Primitive& p : primitives) {
      if (std::holds_alternative<Path>(p)) ++paths;
      // Canvases and layers nest their content in groups of two types. Counting only the top level
      // would miss the paths inside them.
      if (const auto* group = std::get_if<ClipGroup>(&p)) self(self, group->children);
      if (const auto* group = std::get_if<Group>(&p)) self(self, group->children);
    }
  };
  count(count, page.primitives);
  // A lower bound, so reading more of the drawing does not break the test, while losing paths
  // does.
  EXPECT_GE(paths, 263u);
}

}  // namespace
}  // namespace tavro::dwfx
