/*
 * Checks that content tied to layers by keys keeps its visibility and painting order on the way
 * out through page texts, vector PDF and saved DWFx. One in-memory sheet feeds the first three
 * tests, and its texts are single words, so a joined page text shows at once what was kept and in
 * which order. The PDF and DWFx tests write a file, open it again and compare that text. The last
 * test starts from a hand-built PDF instead, because two layers of one name need real
 * optional-content groups.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tests/dispatch_call.hpp"
#include "converter/write_dwfx.hpp"
#include "core/model/page_layers.hpp"
#include "core/model/primitive_walk.hpp"
#include "core/support/json.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "pdf/document.hpp"
#include "tools/fixtures/pdf_file_builder.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::app {
namespace {

// The layer argument holds one key or several separated by spaces, and nullopt means unmarked
// content. y is fixed and callers raise x in painting order, so reading left to right gives the
// same sequence as painting.
Primitive text(std::string s, double x, std::optional<std::string> layer = std::nullopt) {
  Text t;
  t.text = std::move(s);
  t.font_family = "sans-serif";
  t.font_size = 12;
  t.x = x;
  t.y = 100;
  t.layer = std::move(layer);
  return t;
}

// The layer holds only a name and a visibility: its content stays in the page's primitives and
// reaches it through a key.
Layer empty_layer(std::string name, bool visible) {
  Layer l;
  l.name = std::move(name);
  l.visible = visible;
  return l;
}

// Content tagged by layer keys in painting order, as PDF import leaves it: a hidden layer interleaved
// with unmarked content, a shown one, content nested in both, and hidden content inside a group.
Document keyed_sheet() {
  Page page;
  page.name = "Planta";
  page.width = 800;
  page.height = 400;
  // A key leads to a name, and the name to the entry in layers: "oc1" gives "Oculta", which is
  // hidden, so a text tagged oc1 is hidden.
  page.layer_refs = {{"oc1", "Oculta"}, {"oc2", "Vista"}};
  page.layers = {empty_layer("Oculta", false), empty_layer("Vista", true)};
  // The group has no layer of its own, so visibility must be decided child by child: "Escondido"
  // goes and "Junto" stays.
  Group group;
  group.children = {text("Escondido", 500, "oc1"), text("Junto", 580)};
  // "Dentro" and "Fora" name both layers in opposite orders. One hidden layer is enough to hide
  // them, whichever key comes first.
  page.primitives = {text("Antes", 20),        text("Segredo", 100, "oc1"), text("Meio", 200, "oc2"),
                     text("Dentro", 300, "oc1 oc2"), text("Fora", 400, "oc2 oc1"), group,
                     text("Depois", 680)};
  Document document;
  document.pages = {page};
  return document;
}

// Four of the eight texts: the others, "Segredo", "Dentro", "Fora" and "Escondido", all carry oc1.
const std::string kVisible = "Antes Meio Junto Depois";

std::string visible_text(const Page& page) { return page_text(page); }
std::string all_text(const Page& page) { return page_text(page, WalkOptions{.hidden_too = true}); }

TEST(LayerKeyOutputs, PageTextsLeaveHiddenKeysOut) {
  auto state = std::make_shared<AppState>();
  Dispatcher dispatcher{state, {}};
  // The dispatcher shares this state, so a document added after it was built is still found by its
  // id.
  const std::string id = state->add_document(keyed_sheet());
  const CommandAnswer answer = *testing::call(dispatcher, "get_page_texts", dump_json(Json{{"docId", id}}));
  ASSERT_EQ(answer.kind, CommandAnswer::Kind::Json) << answer.error;
  EXPECT_EQ(OrderedJson::parse(answer.json), OrderedJson::array({kVisible}));
}

TEST(LayerKeyOutputs, VectorPdfDrawsOnlyVisibleContentInOrder) {
  const auto pdf = pdf::write_pdf(std::make_shared<const Document>(keyed_sheet()), std::nullopt);
  ASSERT_TRUE(pdf);
  const fixtures::ScratchDir dir;
  const auto reopened = open_any_drawing(dir.write("planta.pdf", *pdf).string());
  ASSERT_TRUE(reopened);
  ASSERT_EQ(reopened->pages.size(), 1u);
  // Hidden content is counted here too, so equality shows that the PDF lacks the hidden texts
  // altogether, not that it holds them in a layer switched off.
  EXPECT_EQ(all_text(reopened->pages[0]), kVisible);
}

// Each run of keyed content is written inside canvases of its layers, also inside groups and when the
// layer shows, so the package opens again with the same layers and every element in its layers, in
// painting order.
TEST(LayerKeyOutputs, SavedDwfxKeepsHiddenContentHiddenAndInPlace) {
  const fixtures::ScratchDir dir;
  const auto path = dir.path() / "planta.dwfx";
  ASSERT_TRUE(converter::write_dwfx(keyed_sheet(), path));
  const auto reopened = open_any_drawing(path.string());
  ASSERT_TRUE(reopened);
  ASSERT_EQ(reopened->pages.size(), 1u);
  const Page& page = reopened->pages[0];
  EXPECT_EQ(visible_text(page), kVisible);
  EXPECT_EQ(all_text(page), "Antes Segredo Meio Dentro Fora Escondido Junto Depois");
  std::vector<std::pair<std::string, bool>> layers;
  for (const Layer& layer : page.layers) layers.emplace_back(layer.name, layer.visible);
  EXPECT_EQ(layers, (std::vector<std::pair<std::string, bool>>{{"Oculta", false}, {"Vista", true}}));
  // Shown again, each layer holds what it held.
  Page shown = page;
  // Works on a copy, since the checks below still need the page with its saved visibility.
  for (Layer& layer : shown.layers) layer.visible = true;
  EXPECT_EQ(visible_text(shown), all_text(page));
  // Shows every layer except the named one, overriding the saved flags: only("Vista") therefore
  // turns "Oculta" on and loses "Meio", "Dentro" and "Fora".
  const auto only = [&](const std::string& hidden_name) {
    Page one = page;
    for (Layer& layer : one.layers) layer.visible = layer.name != hidden_name;
    return visible_text(one);
  };
  EXPECT_EQ(only("Vista"), "Antes Segredo Escondido Junto Depois");
  EXPECT_EQ(only("Oculta"), "Antes Meio Junto Depois");
}

// Two optional-content groups of one name are two layers, and stay two, each with its visibility and
// texts, in the DWFx saved from the PDF.
TEST(LayerKeyOutputs, PdfLayersOfOneNameStayApartInTheSavedDwfx) {
  fixtures::PdfFileBuilder builder;
  const int first = builder.add("<< /Type /OCG /Name (Cotas) >>");
  const int second = builder.add("<< /Type /OCG /Name (Cotas) >>");
  const int font = builder.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // The names A and B are looked up in the page's /Properties, which ties "primeira" to the first
  // group and "segunda" to the second.
  const int content = builder.add_stream("", "/OC /A BDC BT /F1 12 Tf 10 10 Td (primeira) Tj ET EMC "
                                             "/OC /B BDC BT /F1 12 Tf 10 30 Td (segunda) Tj ET EMC");
  const std::string groups = fixtures::pdf_ref(first) + " " + fixtures::pdf_ref(second);
  const fixtures::ScratchDir dir;
  // /OFF lists just the second group, so the equal names come with different visibility, true then
  // false, and a merge or a swap would show.
  const auto pdf = dir.write(
      "cotas.pdf",
      fixtures::pdf_with_pages(builder,
                               {"/Contents " + fixtures::pdf_ref(content) + " /Resources << /Font << /F1 " +
                                fixtures::pdf_ref(font) + " >> /Properties << /A " + fixtures::pdf_ref(first) +
                                " /B " + fixtures::pdf_ref(second) + " >> >>"},
                               "/MediaBox [0 0 200 100]",
                               "/OCProperties << /OCGs [" + groups + "] /D << /OFF [" + fixtures::pdf_ref(second) + "] >> >>"));
  auto source = open_any_drawing(pdf.string());
  ASSERT_TRUE(source) << source.error().message;
  fill_pages(*source);
  const auto path = dir.path() / "cotas.dwfx";
  ASSERT_TRUE(converter::write_dwfx(*source, path));
  const auto reopened = open_any_drawing(path.string());
  ASSERT_TRUE(reopened);
  const Page& page = reopened->pages.at(0);
  std::vector<std::pair<std::string, bool>> layers;
  for (const Layer& layer : page.layers) layers.emplace_back(layer.name, layer.visible);
  EXPECT_EQ(layers, (std::vector<std::pair<std::string, bool>>{{"Cotas", true}, {"Cotas", false}}));
  // Each layer alone holds its own text.
  const auto texts_of = [&](std::size_t index) {
    Page one = page;
    one.primitives = {};
    for (const Primitive& primitive : page.primitives) {
      const auto* group = std::get_if<Group>(&primitive);
      if (group && group->layer == layer_position_key(index)) one.primitives.push_back(primitive);
    }
    return all_text(one);
  };
  EXPECT_EQ(texts_of(0), "primeira");
  EXPECT_EQ(texts_of(1), "segunda");
}

}  // namespace
}  // namespace tavro::app
