#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tests/dispatch_call.hpp"
#include "converter/write_dwfx.hpp"
#include "core/model/primitive_walk.hpp"
#include "core/support/json.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "pdf/document.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::app {
namespace {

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
  page.layer_refs = {{"oc1", "Oculta"}, {"oc2", "Vista"}};
  page.layers = {empty_layer("Oculta", false), empty_layer("Vista", true)};
  Group group;
  group.children = {text("Escondido", 500, "oc1"), text("Junto", 580)};
  page.primitives = {text("Antes", 20),        text("Segredo", 100, "oc1"), text("Meio", 200, "oc2"),
                     text("Dentro", 300, "oc1 oc2"), text("Fora", 400, "oc2 oc1"), group,
                     text("Depois", 680)};
  Document document;
  document.pages = {page};
  return document;
}

const std::string kVisible = "Antes Meio Junto Depois";

std::string visible_text(const Page& page) { return page_text(page); }
std::string all_text(const Page& page) { return page_text(page, WalkOptions{.hidden_too = true}); }

TEST(LayerKeyOutputs, PageTextsLeaveHiddenKeysOut) {
  auto state = std::make_shared<AppState>();
  Dispatcher dispatcher{state, {}};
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
  for (Layer& layer : shown.layers) layer.visible = true;
  EXPECT_EQ(visible_text(shown), all_text(page));
  const auto only = [&](const std::string& hidden_name) {
    Page one = page;
    for (Layer& layer : one.layers) layer.visible = layer.name != hidden_name;
    return visible_text(one);
  };
  EXPECT_EQ(only("Vista"), "Antes Segredo Escondido Junto Depois");
  EXPECT_EQ(only("Oculta"), "Antes Meio Junto Depois");
}

}  // namespace
}  // namespace tavro::app
