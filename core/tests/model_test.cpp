/*
 * Exercises the page model as plain values and the walks that read it. Copies of documents,
 * primitive lists and boxed parts compare equal at first and must part when one of them is edited,
 * while stores that nothing has changed stay shared. The walk tests build a page from layers,
 * layer keys and groups, hand it to a device that logs its callbacks, and compare the whole log,
 * so a change in painting order, nesting or visibility shows as a different result.
 */
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/color_css.hpp"
#include "core/model/content_budget.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/page_layers.hpp"
#include "core/model/page_walk.hpp"
#include "core/model/primitive_walk.hpp"

namespace tavro {
namespace {

// Pages get one-letter names in the tests, so page_names can show their order as a single word
// such as BCAD.
Document document_with_pages(std::initializer_list<const char*> names) {
  Document document;
  for (const char* name : names) {
    Page page;
    page.name = name;
    document.pages.push_back(page);
  }
  return document;
}

std::string page_names(const Document& document) {
  std::string names;
  for (const Page& page : document.pages) names += page.name;
  return names;
}

Text text(const char* content) {
  Text t;
  t.text = content;
  return t;
}

TEST(ColorToCss, FollowsAlphaAndClampsChannels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Color color;
    const char* css;
  } cases[] = {
      {{1, 0, 0, 1}, "#FF0000"},
      {{1, 0, 0, 0.5f}, "rgba(255,0,0,0.500)"},
      {{0.2f, 0.4f, 0.6f, 0}, "none"},
      {{1, 1, 1, -1}, "none"},
      {{2, -1, 0.5f, 1}, "#FF007F"},
      {{nan, 1, nan, 1}, "#00FF00"},
      {{0, 0, 0, nan}, "#000000"},
      {{0, 0, 1, 1.5f}, "#0000FF"},
      {{0.1f, 0.2f, 0.3f, 0.25f}, "rgba(25,51,76,0.250)"},
  };
  for (const Case& c : cases) EXPECT_EQ(color_to_css(c.color), c.css);
}

TEST(CoreError, DisplaysPortugueseMessages) {
  EXPECT_EQ(CoreError::unknown_opcode(31).message(), "Opcode W2D desconhecido: 0x001F");
  EXPECT_EQ(CoreError::unknown_opcode(0xABCD).message(), "Opcode W2D desconhecido: 0xABCD");
  EXPECT_EQ(CoreError::page_not_found(5, 3).message(), "Página 5 não existe (documento tem 3 páginas)");
  EXPECT_EQ(CoreError::truncated(10, 4).message(), "Dados truncados: esperados 10 bytes, encontrados 4");
  EXPECT_EQ(CoreError::io("x").message(), "Erro de I/O: x");
  EXPECT_EQ(CoreError::zip("x").message(), "Erro no arquivo ZIP: x");
  EXPECT_EQ(CoreError::xml("x").message(), "Erro de parsing XML: x");
  EXPECT_EQ(CoreError::invalid_format("x").message(), "Formato inválido: x");
  EXPECT_EQ(CoreError::resource_not_found("x").message(), "Recurso não encontrado: x");
  EXPECT_EQ(CoreError::unsupported("x").message(), "Funcionalidade não suportada: x");
  EXPECT_EQ(CoreError::decode("x").message(), "Erro de descodificação: x");
}

// The target index counts in the list after the page is taken out: moving 0 to 2 takes A from ABCD
// and puts it at index 2 of BCD, giving BCAD. With four pages, index 4 on either side leaves the
// order alone.
TEST(Document, MovePageKeepsOthersInOrder) {
  struct Case {
    std::size_t from, to;
    const char* expected;
  } cases[] = {{0, 2, "BCAD"}, {3, 0, "DABC"}, {1, 1, "ABCD"}, {4, 0, "ABCD"}, {0, 4, "ABCD"}};
  for (const Case& c : cases) {
    Document document = document_with_pages({"A", "B", "C", "D"});
    document.move_page(c.from, c.to);
    EXPECT_EQ(page_names(document), c.expected) << c.from << "->" << c.to;
  }
}

TEST(Document, RemovePageDownToNoneAndIgnoresOutOfRange) {
  Document document = document_with_pages({"A", "B"});
  // Index 2 is one past the last of two pages, so nothing is removed. Below, index 0 is used twice
  // because B moves down to it once A is gone.
  document.remove_page(2);
  EXPECT_EQ(page_names(document), "AB");
  document.remove_page(0);
  EXPECT_EQ(page_names(document), "B");
  document.remove_page(0);
  EXPECT_TRUE(document.pages.empty());
}

TEST(Document, DefaultPageIsFolha1) {
  const Page page;
  EXPECT_EQ(page.name, "Folha 1");
  EXPECT_EQ(page.width, 841);
  EXPECT_EQ(page.height, 594);
  EXPECT_EQ(page.plot_scale, 1);
  EXPECT_EQ(page.paper_unit, PaperUnit::Millimeter);
}

TEST(Document, CloneIsIndependentButSharesResourceBytes) {
  Document source = document_with_pages({"A"});
  source.pages[0].resources.push_back({"img", SharedBytes({1, 2, 3}), "image/png", ResourceKind::Image});
  source.pages[0].primitives.push_back(Group{{text("x")}, {}});
  Document clone = source;
  EXPECT_EQ(clone, source);
  clone.pages[0].name = "B";
  // edit() gives the clone writable primitives; emptying the nested group through it must not
  // reach the source's group.
  std::get<Group>(clone.pages[0].primitives.edit()[0]).children.clear();
  EXPECT_EQ(source.pages[0].name, "A");
  EXPECT_EQ(std::get<Group>(source.pages[0].primitives[0]).children.size(), 1u);
  EXPECT_TRUE(clone.pages[0].resources[0].data.shares_with(source.pages[0].resources[0].data));
}

TEST(SharedBytes, Base64IsMadeOnceForAllCopiesAndThreads) {
  const SharedBytes bytes(std::vector<std::uint8_t>{'f', 'o', 'o', 'b'});
  const SharedBytes copy = bytes;
  // Each thread writes to its own element, so the vector needs no lock. Addresses are kept instead
  // of texts because equal addresses prove that one string serves all the callers.
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Odd threads ask the copy and even ones the original. The index is captured by value, since
    // the loop goes on changing it while threads run.
    threads.emplace_back([&, i] { seen[i] = &(i % 2 ? copy : bytes).base64(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string* text : seen) EXPECT_EQ(text, seen[0]);
  EXPECT_EQ(*seen[0], "Zm9vYg==");
  EXPECT_EQ(SharedBytes().base64(), "");
}

TEST(PrimitiveList, CopiesShareOneStoreUntilEitherChanges) {
  PrimitiveList first = {text("a"), text("b")};
  PrimitiveList second = first;
  EXPECT_TRUE(second.shares_with(first));
  const Primitive* stored = first.data();

  const PrimitiveList& read = second;
  EXPECT_EQ(get_unboxed<Text>(read[1]).text, "b");
  EXPECT_EQ(read.data(), stored) << "reading never copies";

  // second separates from the shared store here, so first keeps the old address and its old a and
  // b.
  get_unboxed<Text>(second.edit()[0]).text = "z";
  second.push_back(text("c"));
  EXPECT_FALSE(second.shares_with(first));
  EXPECT_EQ(first.data(), stored) << "the list that did not change keeps the store";
  EXPECT_EQ(first, (std::vector<Primitive>{text("a"), text("b")}));
  EXPECT_EQ(second, (std::vector<Primitive>{text("z"), text("b"), text("c")}));

  // Room for eight keeps the fourth element from forcing a reallocation, so a changed address
  // could come only from an unneeded copy.
  second.reserve(8);
  const Primitive* own = second.data();
  second.push_back(text("d"));
  EXPECT_EQ(second.data(), own) << "a list alone in its store changes it in place";
  EXPECT_TRUE(PrimitiveList().empty());
  EXPECT_FALSE(PrimitiveList().shares_with(PrimitiveList()));
}

Primitive labelled_text() {
  Text label = text("porta");
  label.layer = "Paredes";
  return label;
}

// Both the fill and the separate gradient are set, because the cases below read into them without
// checking that they are there.
Primitive shaded_path() {
  Path shaded;
  shaded.fill = RadialGradient{{{{1, 0, 0, 1}, 0}}, 1, 2, 3, 4, 5, 6};
  shaded.fill_gradient = Paint(LinearGradient{{{{0, 0, 1, 1}, 1}}});
  return shaded;
}

// A boxed part belongs to its primitive alone: a copy changed leaves the original as it was.
TEST(Primitive, BoxedPartsAreCopiedAndComparedAsValues) {
  const struct {
    Primitive (*make)();
    void (*change)(Primitive&);
  } cases[] = {
      {labelled_text, [](Primitive& p) { get_unboxed<Text>(p).text = "janela"; }},
      {labelled_text, [](Primitive& p) { *get_unboxed<Text>(p).layer = "Portas"; }},
      {shaded_path, [](Primitive& p) { std::get<Path>(p).fill_gradient.reset(); }},
      {shaded_path, [](Primitive& p) { get_unboxed<LinearGradient>(*std::get<Path>(p).fill_gradient).x2 = 9; }},
      {shaded_path, [](Primitive& p) { get_unboxed<RadialGradient>(std::get<Path>(p).fill).stops.clear(); }},
  };
  for (const auto& c : cases) {
    const Primitive original = c.make();
    Primitive copy = original;
    EXPECT_EQ(copy, original);
    c.change(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(original, c.make()) << "the original is kept";
  }
  EXPECT_EQ(Line{}.layer, std::nullopt);
  EXPECT_EQ(get_unboxed<Text>(labelled_text()).layer, "Paredes");
  EXPECT_NE(get_unboxed<Text>(labelled_text()).layer, LayerKey("Portas"));
}

// The budget charges what the boxes hold besides the primitive's own slot.
TEST(ContentBudget, ChargesWhatBoxedPartsHold) {
  // A plain line holds nothing outside its slot, so it gives the base the other charges are
  // measured from. The checks below are lower bounds, since a container may hold more room than
  // its elements need.
  const std::size_t slot = primitive_bytes(Line{});
  EXPECT_EQ(slot, sizeof(Primitive));

  Text glyphs = text("");
  glyphs.glyphs.assign(1000, std::uint16_t{7});
  EXPECT_GE(primitive_bytes(glyphs), slot + sizeof(Text) + 1000 * sizeof(std::optional<std::uint16_t>));

  const std::string key(100, 'k');
  EXPECT_GE(primitive_bytes(Line{.stroke = {}, .layer = key}), slot + 100);
  EXPECT_GE(primitive_bytes(Group{{}, {}, key}), slot + 100);

  Path gradient;
  gradient.fill_gradient = Paint(LinearGradient{std::vector<GradientStop>(100)});
  EXPECT_GE(primitive_bytes(gradient), slot + sizeof(LinearGradient) + 100 * sizeof(GradientStop));
}

// Empty texts are skipped and the rest joined by one space. The text holding a single space still
// counts, so B C, that space and D come out with three spaces between C and D. The line adds
// nothing.
TEST(PageText, WalksGroupsDepthFirstWithSingleSpaces) {
  Page page;
  page.primitives = {text(""), text("A"), ClipGroup{{text(""), Group{{text("B C")}, {}}}, std::nullopt, {}},
                     Line{}, text(" "), text("D")};
  EXPECT_EQ(page_text(page), "A B C   D");
  EXPECT_EQ(page_text(Page{}), "");
}

TEST(PrimitiveWalk, CollectsNamesAndUrisInPlaceKeepingDuplicates) {
  Image a;
  a.name = "a.png";
  Image unnamed;
  Text font_text = text("t");
  font_text.font_uri = "f.ttf";
  Page page;
  page.primitives = {a, Group{{unnamed, a, font_text}, {}}, ClipGroup{{font_text}, std::nullopt, {}}};
  // The third a.png sits in a hidden layer's group: collecting names ignores visibility. The
  // unnamed image adds no entry.
  page.primitives.push_back(Group{{a}, {}, add_layer(page, Layer{"hidden", std::nullopt, false})});
  EXPECT_EQ(image_names(page), (std::vector<std::string>{"a.png", "a.png", "a.png"}));
  EXPECT_EQ(font_uris(page), (std::vector<std::string>{"f.ttf", "f.ttf"}));
}

// What a walk hands a device, one word per event; layer runs list their layers innermost first.
class EventLog : public Device {
 public:
  void shape(const Shape&, const Matrix&) override { log += "shape "; }
  void text(const Text& text, const Matrix&, const Matrix&) override { log += text.text + " "; }
  void begin_group(const GroupEntry&, const Matrix&) override { log += "{ "; }
  void end_group(const GroupEntry&) override { log += "} "; }
  void begin_layer(const LayerRun& run) override {
    log += run.keyed_group ? "<group" : "<run";
    for (const Layer* layer : run.layers) log += ":" + layer->name;
    log += " ";
  }
  void end_layer(const LayerRun&) override { log += "> "; }
  std::string log;
};

Path keyed_path(const char* key) {
  Path path;
  path.layer = key;
  return path;
}

Text keyed_text(const char* content, const char* key) {
  Text t = text(content);
  t.layer = key;
  return t;
}

// Keys of one layer make one run however they are spelt; a group of a layer is a run of its own; runs
// end at group bounds; content already in an open run starts none; hidden layers hide keyed leaves and
// keyed groups alike.
TEST(PageWalk, LayerRunsFollowTheKeysInPaintingOrder) {
  Page page;
  // Keys lead to layer names. a1 and a2 both mean A, while x names a layer the page does not have,
  // so its text is drawn outside any run.
  page.layer_refs = {{"a1", "A"}, {"a2", "A"}, {"b", "B"}, {"x", "Sem camada"}};
  const std::string a = add_layer(page, Layer{"A", std::nullopt, true});
  page.layers.push_back(Layer{"B", std::nullopt, false});
  page.primitives = {Line{},
                     keyed_path("a1"),
                     keyed_text("t1", "a2"),
                     keyed_path("b"),
                     keyed_text("t2", "x"),
                     Group{{Line{}, keyed_text("t3", "a1"), keyed_text("t4", "a1 b")}, {}, a},
                     ClipGroup{{keyed_path("a2")}, std::nullopt, {}},
                     Group{{keyed_text("t5", "a1")}, {}, "b"}};
  EventLog shown;
  walk_visible(page, {}, shown);
  // The hidden b path vanishes, and t4 with it, since one of its two keys names the hidden B.
  // Inside the group of layer A, t3 opens no run because A is already open. The last group goes as
  // a whole.
  EXPECT_EQ(shown.log, "shape <run:A shape t1 > t2 <group:A shape t3 > { <run:A shape > } ");
  EventLog all;
  walk_visible(page, WalkOptions{.hidden_too = true}, all);
  // With hidden content included, t4 opens a run for B alone, as A is open around it, and t5 opens
  // one for A inside the group of B.
  EXPECT_EQ(all.log,
            "shape <run:A shape t1 > <run:B shape > t2 <group:A shape t3 <run:B t4 > > { <run:A shape > } "
            "<group:B <run:A t5 > > ");
}

// Logs the lines that come together as one event.
class LinesLog : public EventLog {
 public:
  void lines(std::span<const Primitive> lines, const Matrix&) override {
    log += "lines:" + std::to_string(lines.size()) + " ";
  }
};

// Lines without a layer key come to a device together, a few hundred at most, each ending the layer run
// before it; a device that takes them one by one sees each as a shape, as keyed lines always come.
TEST(PageWalk, UnkeyedLinesComeTogetherBetweenLayerRuns) {
  Page page;
  page.layer_refs = {{"a1", "A"}};
  add_layer(page, Layer{"A", std::nullopt, true});
  Line keyed;
  keyed.layer = "a1";
  page.primitives = {Line{}, Line{}, keyed, Line{}, keyed_path("a1")};
  for (int i = 0; i < 300; ++i) page.primitives.push_back(Line{});
  LinesLog together;
  walk_visible(page, {}, together);
  // The trailing 300 lines are cut at 256, leaving 44 for a second call. The keyed line arrives as
  // a shape inside its run and splits the unkeyed lines before and after it.
  EXPECT_EQ(together.log, "lines:2 <run:A shape > lines:1 <run:A shape > lines:256 lines:44 ");
  EventLog one_by_one;
  walk_visible(page, {}, one_by_one);
  std::string expected = "shape shape <run:A shape > shape <run:A shape > ";
  for (int i = 0; i < 300; ++i) expected += "shape ";
  EXPECT_EQ(one_by_one.log, expected);
}

// Logs where each shape lands; lists of two entries or more, when ranged, one entry at a time, each
// onto a log of its own, the logs joined in order.
class PlacedLog : public EventLog {
 public:
  explicit PlacedLog(bool ranged) : ranged_(ranged) {}
  // Only the x translation is logged, which is enough because the matrices below move content
  // along x alone.
  void shape(const Shape&, const Matrix& m) override { log += "shape@" + std::to_string(int(m.e)) + " "; }
  // False leaves the walk to go through the list itself; true says the list has been dealt with
  // here. The inner logs are ranged too, so nested lists are split the same way.
  bool walk_ranges(const ListRanges& list) override {
    if (!ranged_) return false;
    for (std::size_t i = 0; i < list.entries().size(); ++i) {
      PlacedLog range(true);
      list.walk(i, i + 1, range);
      log += range.log;
    }
    return true;
  }

 private:
  bool ranged_;
};

// A list walked in ranges gives what the whole walk gives: the matrices, clips and layer runs around
// it, hidden content left out; only a run of layer content inside the list is cut at the ranges.
TEST(PageWalk, ListsWalkedInRangesDrawAsTheWholeWalk) {
  Page page;
  page.layer_refs = {{"a", "A"}, {"b", "B"}};
  const std::string a = add_layer(page, Layer{"A", std::nullopt, true});
  page.layers.push_back(Layer{"B", std::nullopt, false});
  // The two translations add up for content in the inner clip group: 10 and 5 place its line at
  // 15.
  const Matrix by10{1, 0, 0, 1, 10, 0}, by5{1, 0, 0, 1, 5, 0};
  page.primitives = {Line{},
                     keyed_path("b"),
                     Group{{Line{}, ClipGroup{{Line{}, keyed_text("t1", "a"), keyed_path("b")}, std::vector<PathCommand>{}, by5},
                            keyed_text("t2", "a b")},
                           by10, a},
                     keyed_path("a"),
                     keyed_path("a")};
  PlacedLog whole(false), ranged(true);
  walk_visible(page, {}, whole);
  walk_visible(page, {}, ranged);
  EXPECT_EQ(whole.log, "shape@0 <group:A { shape@10 { shape@15 t1 } } > <run:A shape@0 shape@0 > ");
  // The two final paths share one run in the whole walk. In ranges each has a walk of its own, so
  // the run closes after the first and opens again.
  EXPECT_EQ(ranged.log, "shape@0 <group:A { shape@10 { shape@15 t1 } } > <run:A shape@0 > <run:A shape@0 > ");
}

// Layers may share a name: a position key names the layer at its position, any other key of that name
// the first of them.
TEST(PageWalk, PositionKeysTellLayersOfOneNameApart) {
  Page page;
  const std::string first = add_layer(page, Layer{"A", std::nullopt, true});
  const std::string second = add_layer(page, Layer{"A", std::nullopt, false});
  page.layer_refs["outra"] = "A";
  page.primitives = {keyed_path(second.c_str()), keyed_path(first.c_str()), keyed_path("outra"),
                     Group{{Line{}}, {}, second}};
  struct Runs : Device {
    std::vector<const Layer*> layers;
    void begin_layer(const LayerRun& run) override { layers.push_back(run.layers.front()); }
  } runs;
  walk_visible(page, WalkOptions{.hidden_too = true}, runs);
  // Addresses are compared because both names are A. Four primitives give three runs: the paths
  // keyed by first and by outra follow each other in the same layer and share one.
  EXPECT_EQ(runs.layers, (std::vector<const Layer*>{&page.layers[1], &page.layers[0], &page.layers[1]}));
}

}  // namespace
}  // namespace tavro
