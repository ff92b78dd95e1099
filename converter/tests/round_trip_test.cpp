/*
 * Writes documents with write_dwfx, opens the package again with open_drawing and compares what
 * comes back with what was written. The comparison goes through reduced views of a page: its leaf
 * elements below any groups, its texts, and its layers with visibility and element counts. These
 * views are sorted, so they ignore order; tests that care about order look at the layers directly.
 * Hand-built documents cover annotations, fill rules, repeated layer names, forbidden characters
 * and very large sheets, and one document is converted from a generated DWF.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "converter/write_dwfx.hpp"
#include "core/loader/open_drawing.hpp"
#include "core/model/page_layers.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"

namespace tavro::converter {
namespace {

// The defaulted comparison supplies both the order for sorting and the equality for EXPECT_EQ.
// Positions and sizes are compared exactly, with no tolerance.
struct TextSeen {
  std::string text;
  double x, y, size;
  auto operator<=>(const TextSeen&) const = default;
};

// The drawing elements below any groups, which the reader may add around them.
void collect_leaves(const std::vector<Primitive>& primitives, std::vector<const Primitive*>& out) {
  for (const Primitive& primitive : primitives) {
    // Clips and groups are entered to any depth and are not listed themselves, so a wrapper added
    // or removed by the reader does not change the result.
    if (const auto* clip = std::get_if<ClipGroup>(&primitive)) collect_leaves(clip->children, out);
    else if (const auto* group = std::get_if<Group>(&primitive)) collect_leaves(group->children, out);
    else out.push_back(&primitive);
  }
}

// The pointers lead into the given primitives, so those must outlive the list and stay unmodified
// while it is used.
std::vector<const Primitive*> leaves_of(const std::vector<Primitive>& primitives) {
  std::vector<const Primitive*> leaves;
  collect_leaves(primitives, leaves);
  return leaves;
}

// The texts of the sheet, in no particular order: the reader sorts layers by name.
std::vector<TextSeen> texts_of(const Page& page) {
  const std::vector<const Primitive*> leaves = leaves_of(page.primitives);
  std::vector<TextSeen> texts;
  for (const Primitive* leaf : leaves) {
    if (const auto* text = get_if_unboxed<Text>(leaf)) texts.push_back({text->text, text->x, text->y, text->font_size});
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// What is compared of a layer. Elements is the number of leaves in it, so a group around them does
// not count.
struct LayerSeen {
  std::string name;
  bool visible;
  std::size_t elements;
  auto operator<=>(const LayerSeen&) const = default;
};

std::vector<LayerSeen> layers_of(const Page& page) {
  std::vector<LayerSeen> layers;
  for (const Layer& layer : page.layers) {
    // Only the size of the list is taken, so its pointers are not used after the layer content
    // they lead into is gone.
    layers.push_back({layer.name, layer.visible, leaves_of(fixtures::layer_content(page, layer.name)).size()});
  }
  // Sorting makes the comparison blind to layer order, which
  // LayersKeepTheirOrderAndTextsTheirLineBreaks checks by itself.
  std::sort(layers.begin(), layers.end());
  return layers;
}

// Sheets, sizes, layers with their visibility and elements, and texts.
void expect_same_drawing(const Document& read_back, const Document& written) {
  // Pages are paired by index below, so the counts must match first.
  ASSERT_EQ(read_back.pages.size(), written.pages.size());
  for (std::size_t i = 0; i < written.pages.size(); ++i) {
    SCOPED_TRACE("sheet " + std::to_string(i + 1));
    const Page& a = read_back.pages[i];
    const Page& b = written.pages[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(layers_of(a), layers_of(b));
    // Counts leaves outside any layer too. Their types are not compared, because shapes may come
    // back as another one: the test below reads an Ellipse back as a Path.
    EXPECT_EQ(leaves_of(a.primitives).size(), leaves_of(b.primitives).size());
    EXPECT_EQ(texts_of(a), texts_of(b));
  }
}

AnnotationEntry every_field() {
  AnnotationEntry entry;
  entry.id = "a1";
  entry.mode = "polygon";
  entry.page_index = 1;
  // 0.1 has no exact binary form and 1e-7 is very small, so both show whether numbers are written
  // with enough digits to come back equal.
  entry.points = {{1.5, 2}, {10, 20.25}, {0.1, 1e-7}};
  entry.measurement = 12.75;
  // Quotes, a line break and letters outside ASCII have to survive whatever escaping the package
  // applies.
  entry.label = "12,75 m² \"área\"\n";
  entry.segment_labels = std::vector<std::string>{"a", "b"};
  entry.perimeter_label = "p";
  entry.color = "#dc2626";
  entry.name = "n";
  entry.note = "nota";
  entry.text = "t";
  // The flags mix true and false, so a reader that returned one value for all of them would fail
  // the comparison.
  entry.filled = true;
  entry.stroke_style = "dashed";
  entry.stroke_width = 2.5;
  entry.double_arrow = false;
  entry.arrow_start = true;
  entry.arrow_end = false;
  entry.markup = true;
  entry.hide_segments = false;
  entry.diameter = true;
  entry.closed = true;
  entry.cloud = false;
  entry.scale_xaml_to_mm = 0.2645833333;
  return entry;
}

TEST(RoundTrip, DrawingAndAnnotationsComeBackFromTheWrittenPackage) {
  fixtures::ScratchDir dir;
  Document document;
  Page plan;
  plan.name = "Planta & Corte";
  plan.width = 420;
  plan.height = 297.5;
  const StrokeStyle stroke{{}, {0.2f, 0.4f, 0.6f, 1}, 0.5};
  plan.primitives.push_back(Line{stroke, 0, 0, 100, 50});
  Text title;
  title.text = "Título <1>";
  title.font_family = "Arial";
  title.x = 10;
  title.y = 280;
  title.font_size = 12;
  // The middle advance is left unset between two set ones.
  title.advances = {60, std::nullopt, 55.5};
  plan.primitives.push_back(title);
  // The copy keeps the title's font, height, size and advances; only the text and x change.
  Text room = title;
  room.text = "Sala";
  room.x = 50;
  // The last argument makes the layer hidden, so its visibility has to come back as false along
  // with its two elements.
  plan.primitives.push_back(
      fixtures::layer_run(plan, "Cotas & Eixos", {Polyline{{{0, 0}, {10, 0}, {10, 5}}, stroke, true}, room}, false));
  // A layer without content, added straight to the list, must still come back, with 0 elements.
  plan.layers.push_back({"Vazia", std::nullopt, true});
  Page detail;
  detail.name = "Pormenor";
  detail.primitives.push_back(Ellipse{stroke, SolidPaint{{1, 0, 0, 0.5f}}, 50, 50, 20, 10});
  // A ring with a hole, and the same outline filled solid.
  const std::vector<PathCommand> ring = {MoveTo{0, 0}, LineTo{40, 0}, LineTo{40, 40}, ClosePath{},
                                         MoveTo{10, 10}, LineTo{30, 10}, LineTo{30, 30}, ClosePath{}};
  // Both outlines wind the same way. The point (25, 15) lies inside both, so even-odd counts 2 and
  // leaves it empty while non-zero fills it. The two paths differ in nothing but the rule, so
  // losing it would make them equal.
  detail.primitives.push_back(Path{ring, stroke, {}, SolidPaint{{0, 0, 1, 1}}, std::nullopt, FillRule::EvenOdd});
  detail.primitives.push_back(Path{ring, stroke, {}, SolidPaint{{0, 0, 1, 1}}, std::nullopt, FillRule::NonZero});
  document.pages = {plan, detail};
  AnnotationEntry nan_measure = every_field();
  nan_measure.id = "a2";
  nan_measure.measurement = std::numeric_limits<double>::quiet_NaN();
  nan_measure.stroke_width = std::numeric_limits<double>::infinity();
  // Only id and mode are set, so this entry shows that fields left at their defaults come back as
  // defaults.
  AnnotationEntry bare;
  bare.id = "a3";
  bare.mode = "line";
  document.annotations = {every_field(), nan_measure, bare};

  const auto path = dir.path() / "volta.dwfx";
  ASSERT_TRUE(write_dwfx(document, path));
  auto read_back = open_drawing(path);
  ASSERT_TRUE(read_back) << read_back.error().message();
  expect_same_drawing(*read_back, document);
  const auto detail_leaves = leaves_of(read_back->pages[1].primitives);
  ASSERT_EQ(detail_leaves.size(), 3u);
  // The ellipse returns as a Path, and its opacity as one of 256 steps: 0.5 * 255 = 127.5 is cut
  // to 127, so 127 / 255 is expected, not 0.5.
  EXPECT_EQ(std::get<Path>(*detail_leaves[0]).fill, Paint(SolidPaint{{1, 0, 0, 127.0f / 255}}));
  EXPECT_EQ(std::get<Path>(*detail_leaves[1]).fill_rule, FillRule::EvenOdd);
  EXPECT_EQ(std::get<Path>(*detail_leaves[2]).fill_rule, FillRule::NonZero);

  ASSERT_EQ(read_back->annotations.size(), 3u);
  EXPECT_EQ(read_back->annotations[0], document.annotations[0]);
  EXPECT_EQ(read_back->annotations[2], document.annotations[2]);
  // One number that is not finite loses only itself.
  const AnnotationEntry& restored = read_back->annotations[1];
  // NaN is not equal to itself, so this entry cannot be compared whole like the other two and is
  // checked field by field.
  EXPECT_TRUE(std::isnan(restored.measurement));
  EXPECT_FALSE(restored.stroke_width);
  EXPECT_EQ(restored.label, nan_measure.label);
}

// Layers paint in the order written, so they come back in that order; a text's line breaks stay.
TEST(RoundTrip, LayersKeepTheirOrderAndTextsTheirLineBreaks) {
  fixtures::ScratchDir dir;
  Document document;
  Page plan;
  plan.name = "Planta";
  Text note;
  // The tab is kept as well as the line break, since the whole string is compared at the end.
  note.text = "linha 1\nlinha 2\tfim";
  note.font_family = "Arial";
  note.x = 10;
  note.y = 20;
  note.font_size = 12;
  const StrokeStyle stroke{{}, {0, 0, 0, 1}, 1};
  plan.primitives.push_back(
      fixtures::layer_run(plan, "Z fundo", {Polygon{{{0, 0}, {50, 0}, {50, 50}}, stroke, SolidPaint{{1, 0, 0, 1}}}}));
  plan.primitives.push_back(fixtures::layer_run(
      plan, "A frente", {Polygon{{{0, 0}, {40, 0}, {40, 40}}, stroke, SolidPaint{{1, 1, 1, 1}}}, note}));
  // An empty hidden layer placed last. With it the names run Z, A, M, which is neither ascending
  // nor descending, so sorting by name in either direction would be noticed.
  plan.layers.push_back({"M meio", std::nullopt, false});
  document.pages = {plan};
  const auto path = dir.path() / "ordem.dwfx";
  ASSERT_TRUE(write_dwfx(document, path));
  auto read_back = open_drawing(path);
  ASSERT_TRUE(read_back) << read_back.error().message();
  std::vector<std::string> names;
  for (const Layer& layer : read_back->pages.at(0).layers) names.push_back(layer.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Z fundo", "A frente", "M meio"}));
  const auto texts = texts_of(read_back->pages.at(0));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, note.text);
}

// The texts of the page's top-level groups of the layer at index.
std::vector<std::string> texts_of_layer(const Page& page, std::size_t index) {
  std::vector<std::string> texts;
  for (const Primitive& primitive : page.primitives) {
    const auto* group = std::get_if<Group>(&primitive);
    // Matching goes by the layer's position and not by its name, which is what tells two layers
    // called "Cotas" apart.
    if (!group || group->layer != layer_position_key(index)) continue;
    for (const Primitive* leaf : leaves_of(group->children)) {
      if (const auto* text = get_if_unboxed<Text>(leaf)) texts.push_back(text->text);
    }
  }
  return texts;
}

// Layers that share a name stay apart, each with its visibility and content, beside a layer whose own
// name is what a numbered canvas name would give.
TEST(RoundTrip, LayersOfOneNameStayApart) {
  fixtures::ScratchDir dir;
  Page plan;
  const auto note = [](const char* content) {
    Text text;
    text.text = content;
    text.font_size = 12;
    return Primitive{text};
  };
  // The three runs create layers 0, 1 and 2 in this order; the first and last share a name but
  // differ in visibility.
  plan.primitives.push_back(fixtures::layer_run(plan, "Cotas", {note("primeira")}));
  plan.primitives.push_back(fixtures::layer_run(plan, "Cotas_2", {note("outra")}));
  plan.primitives.push_back(fixtures::layer_run(plan, "Cotas", {note("segunda")}, false));
  // This text belongs to no layer, so it must not turn up in any of the three lists checked below.
  plan.primitives.push_back(note("fora"));
  // A second run of layer 0 that comes after the other layers. It has to join the first layer
  // again, after "primeira", and not become a fourth layer.
  plan.primitives.push_back(Group{{note("mais")}, Matrix{}, layer_position_key(0)});
  Document document;
  document.pages = {plan};
  const auto path = dir.path() / "cotas.dwfx";
  ASSERT_TRUE(write_dwfx(document, path));
  auto read_back = open_drawing(path);
  ASSERT_TRUE(read_back) << read_back.error().message();
  const Page& page = read_back->pages.at(0);
  std::vector<std::pair<std::string, bool>> layers;
  for (const Layer& layer : page.layers) layers.emplace_back(layer.name, layer.visible);
  EXPECT_EQ(layers, (std::vector<std::pair<std::string, bool>>{{"Cotas", true}, {"Cotas_2", true}, {"Cotas", false}}));
  EXPECT_EQ(texts_of_layer(page, 0), (std::vector<std::string>{"primeira", "mais"}));
  EXPECT_EQ(texts_of_layer(page, 1), (std::vector<std::string>{"outra"}));
  EXPECT_EQ(texts_of_layer(page, 2), (std::vector<std::string>{"segunda"}));
}

// A sheet whose markup runs to megabytes is written in pieces; the pieces join up, groups and layer
// runs across them included.
TEST(RoundTrip, SheetOfMegabytesComesBackWhole) {
  fixtures::ScratchDir dir;
  Page plan;
  const StrokeStyle stroke{{}, {0, 0, 0, 1}, 0.25};
  // Each line has its own end point, with x = i + 0.125, a fraction that binary numbers hold
  // exactly.
  const auto line = [&](int i) { return Line{stroke, i * 0.5, 1.0 / (i + 1), i + 0.125, 3}; };
  constexpr int kLines = 40000;
  for (int i = 0; i < kLines; ++i) {
    // Indexes 5000, 15000, 25000 and 35000 go into scaled groups, and 7000, 17000, 27000 and 37000
    // into layer runs. Groups and layers are thus spread over the whole length of the markup.
    if (i % 10000 == 5000) plan.primitives.push_back(Group{{line(i)}, Matrix{2, 0, 0, 2, 1, 1}});
    else if (i % 10000 == 7000) plan.primitives.push_back(fixtures::layer_run(plan, "Eixos", {line(i)}));
    else plan.primitives.push_back(line(i));
  }
  Document document;
  document.pages = {plan};
  const auto path = dir.path() / "grande.dwfx";
  ASSERT_TRUE(write_dwfx(document, path));
  auto read_back = open_drawing(path);
  ASSERT_TRUE(read_back) << read_back.error().message();
  expect_same_drawing(*read_back, document);
  const std::vector<const Primitive*> leaves = leaves_of(read_back->pages.at(0).primitives);
  ASSERT_EQ(leaves.size(), std::size_t{kLines});
  std::vector<std::pair<double, double>> ends;
  // Lines come back as paths, whose last command is the line's end point.
  for (const Primitive* leaf : leaves) {
    const auto* path = std::get_if<Path>(leaf);
    ASSERT_TRUE(path && !path->commands.empty());
    const auto& last = std::get<LineTo>(path->commands.back());
    ends.emplace_back(last.x, last.y);
  }
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(ends.back(), std::make_pair(kLines - 1 + 0.125, 3.0));
}

TEST(RoundTrip, NamesWithCharactersXmlForbidsStillReadBack) {
  fixtures::ScratchDir dir;
  Document document;
  Page plan;
  // The explicit length is needed because the string would otherwise end at the embedded NUL. The
  // 8 bytes are "Plan", NUL, "ta" and the control character 1.
  plan.name = std::string("Plan\0ta\x01", 8);
  const StrokeStyle stroke{{}, {0, 0, 0, 1}, 1};
  // The 7 bytes are "ca", NUL, "ma", the control character 0x1f and the literal's own closing NUL.
  plan.primitives.push_back(fixtures::layer_run(
      plan, std::string("ca\0ma\x1f", 7), {Polygon{{{0, 0}, {50, 0}, {50, 50}}, stroke, SolidPaint{{1, 0, 0, 1}}}}));
  document.pages = {plan};
  const auto path = dir.path() / "nomes.dwfx";
  ASSERT_TRUE(write_dwfx(document, path));
  auto read_back = open_drawing(path);
  ASSERT_TRUE(read_back) << read_back.error().message();
  // The forbidden characters are dropped without a replacement, which leaves "cama". For the sheet
  // name the test asks only that the package still opens.
  EXPECT_EQ(read_back->pages.at(0).layers.at(0).name, "cama");
}

TEST(RoundTrip, ConvertedDwfKeepsItsSheetsLayersAndTexts) {
  fixtures::ScratchDir dir;
  fixtures::DwfPackageSpec spec;
  for (const char* name : {"Planta", "Alçado"}) {
    fixtures::DwfSectionSpec section;
    section.title = name;
    // The resource name is built from the sheet name and must equal the entry name below, "ç"
    // included.
    section.resources = {{"2d streaming graphics", std::string(name) + ".w2d", ""}};
    spec.sections.push_back(section);
  }
  spec.entries = {{"Planta.w2d", fixtures::W2dStreamWriter().header().layer("Paredes").line(0, 0, 10, 10).text(1, 1, 5, 0, "Cozinha").layer("Cotas").circle(5, 5, 2).end().bytes()},
                  {"Alçado.w2d", fixtures::W2dStreamWriter().header().polygon({{0, 0}, {4, 0}, {4, 4}}).text(2, 2, 3, 1 << 22, "Norte").end().bytes()}};
  auto source = open_drawing(dir.write("casa.dwf", fixtures::build_dwf_package(spec)));
  ASSERT_TRUE(source) << source.error().message();
  const auto path = dir.path() / "casa.dwfx";
  ASSERT_TRUE(write_dwfx(*source, path));
  auto converted = open_drawing(path);
  ASSERT_TRUE(converted) << converted.error().message();
  // The reference is the DWF as open_drawing read it, not the fixture's own numbers, so only
  // differences brought in by writing and reading the package count.
  expect_same_drawing(*converted, *source);
  // The DWF was given no annotations, so the conversion must not bring any in.
  EXPECT_TRUE(converted->annotations.empty());
}

}  // namespace
}  // namespace tavro::converter
