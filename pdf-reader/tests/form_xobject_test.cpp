/*
 * Draws one-page documents whose content runs form XObjects, and checks the resulting primitives
 * for size, clips, colour, stroke width, layer and number. Each test describes its XObjects as
 * Stream values, draw builds and reads the file, and paths, max_x and clip_widths reduce the
 * primitive tree to numbers. Many cases paint again after Do, because a form must leave the
 * caller's graphics state as it found it. The last test covers forms that nest without end or
 * multiply.
 */
#include <gtest/gtest.h>

#include "pdf-reader/content_stream/content_interpreter.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::PdfFileBuilder;

constexpr double kS = 96.0 / 72;
constexpr double kH = 792 * kS;

// One XObject: its dictionary entries without the enclosing brackets, and its data as written to
// the file.
struct Stream {
  std::string entries;
  std::string data;
};

// A page drawing content with the XObjects /F0, /F1, ... (objects 5, 6, ...) and the properties /L0
// and /L1 (the groups of layers 0 and 1) in its resources.
Page draw(const std::string& content, const std::vector<Stream>& xobjects) {
  PdfFileBuilder builder;
  // Objects are numbered in the order they are added, and the page refers to the groups before
  // they exist. They follow the XObjects, so one XObject puts them at 6 and 7, two at 7 and 8.
  // Adding another object before them means changing this sum.
  const int first_group = 5 + static_cast<int>(xobjects.size());
  const std::string l0 = std::to_string(first_group) + " 0 R", l1 = std::to_string(first_group + 1) + " 0 R";
  builder.add("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + l0 + " " + l1 + "] >> >>");
  builder.add("<< /Type /Pages /Kids [3 0 R] /MediaBox [0 0 612 792] >>");
  std::string names;
  for (std::size_t i = 0; i < xobjects.size(); ++i)
    names += "/F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
  builder.add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << " + names +
              " >> /Properties << /L0 " + l0 + " /L1 " + l1 + " >> >> >>");
  builder.add_stream("", content);
  for (const Stream& xobject : xobjects) builder.add_stream(xobject.entries, xobject.data);
  builder.add("<< /Type /OCG /Name (L0) >>");
  builder.add("<< /Type /OCG /Name (L1) >>");
  builder.set_trailer("/Root 1 0 R");
  return testing::read_document(builder.build()).pages.at(0);
}

std::string form(const std::string& more = "") { return "/Subtype /Form " + more; }

// Flattens clip groups recursively in painting order, so a test can count and measure paths
// however deeply they are clipped. Images and other primitives are left out.
std::vector<Path> paths(const std::vector<Primitive>& primitives) {
  std::vector<Path> out;
  for (const Primitive& primitive : primitives) {
    if (const auto* path = std::get_if<Path>(&primitive)) out.push_back(*path);
    if (const auto* group = std::get_if<ClipGroup>(&primitive)) {
      for (const Path& inner : paths(group->children)) out.push_back(inner);
    }
  }
  return out;
}

// The shapes measured here start at x = 0, so the largest x is also the width. Only moves and
// lines are looked at, and a path without either gives -1e300.
double max_x(const std::vector<PathCommand>& commands) {
  double x = -1e300;
  for (const PathCommand& command : commands) {
    if (const auto* line = std::get_if<LineTo>(&command)) x = std::max(x, line->x);
    if (const auto* move = std::get_if<MoveTo>(&command)) x = std::max(x, move->x);
  }
  return x;
}

// The clips around a primitive, outermost first.
std::vector<double> clip_widths(Primitive primitive) {
  std::vector<double> widths;
  while (const auto* group = std::get_if<ClipGroup>(&primitive)) {
    widths.push_back(max_x(*group->clip));
    // The child is copied out first because group points into primitive: assigning the child
    // directly would destroy the group while it is still being read.
    Primitive inner = group->children.at(0);
    primitive = std::move(inner);
  }
  return widths;
}

const std::string kSquare = "0 0 10 10 re f";

TEST(FormXObject, MatrixAndBoundingBox) {
  struct Case {
    const char* what;
    std::string caller;  // before Do
    std::string entries;
    double width;                     // of the form's square
    std::vector<double> clip_widths;  // outermost first
  };
  // Clips are listed one by one, not intersected: a 100 wide BBox inside a 50 wide clip gives 50,
  // then 100. A BBox is scaled by the Matrix like the content, so 100 becomes 200 under a factor
  // of 2.
  const Case cases[] = {
      {"plain", "", form(), 10 * kS, {}},
      {"Matrix doubles", "", form("/Matrix [2 0 0 2 0 0]"), 20 * kS, {}},
      {"Matrix of five elements is ignored", "", form("/Matrix [2 0 0 2 0]"), 10 * kS, {}},
      {"Matrix with a name is ignored", "", form("/Matrix [2 0 0 2 0 /X]"), 10 * kS, {}},
      {"BBox clips", "", form("/BBox [0 0 100 100]"), 10 * kS, {100 * kS}},
      {"BBox under the Matrix", "", form("/BBox [0 0 100 100] /Matrix [2 0 0 2 0 0]"), 20 * kS, {200 * kS}},
      {"the caller's clip stays around the BBox",
       "0 0 50 50 re W n",
       form("/BBox [0 0 100 100]"),
       10 * kS,
       {50 * kS, 100 * kS}},
      {"the caller's clip without a BBox", "0 0 50 50 re W n", form(), 10 * kS, {50 * kS}},
      {"a clip inside the form stays inside the caller's", "0 0 50 50 re W n", form(), 10 * kS, {50 * kS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The label itself selects this case, so rewording it would also drop the clip inside the
    // form.
    const bool inner_clip = std::string(c.what).starts_with("a clip inside");
    const Page page =
        draw(c.caller + " /F0 Do " + kSquare, {{c.entries, (inner_clip ? "0 0 30 30 re W n " : "") + kSquare}});
    // One primitive from the form and one from the square the caller paints after it.
    ASSERT_EQ(page.primitives.size(), 2u);
    const auto form_paths = paths({page.primitives[0]});
    ASSERT_EQ(form_paths.size(), 1u);
    EXPECT_NEAR(max_x(form_paths[0].commands), c.width, 1e-9);
    std::vector<double> want = c.clip_widths;
    // The form's own clip is the innermost, so it goes last.
    if (inner_clip) want.push_back(30 * kS);
    const auto got = clip_widths(page.primitives[0]);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    // After Do the caller's own state is back.
    EXPECT_EQ(clip_widths(page.primitives[1]).size(), c.caller.empty() ? 0u : 1u);
    EXPECT_NEAR(max_x(paths({page.primitives[1]}).at(0).commands), 10 * kS, 1e-9);
  }
}

TEST(FormXObject, StateResourcesAndContent) {
  const std::string image = "/F1 Do";
  struct Case {
    const char* what;
    std::string content;
    std::vector<Stream> xobjects;
    std::size_t paths, images;
  };
  // A form with its own Resources sees nothing of the caller's: its empty XObject dictionary hides
  // /F1 and no image is drawn. The plain text under FlateDecode cannot be inflated, so that form
  // paints nothing. A missing name such as /F9 is passed over and the content after it still runs.
  const Case cases[] = {
      {"no Resources: the caller's", "/F0 Do", {{form(), image}, {"/Subtype /Image /Width 1 /Height 1", "abc"}}, 0, 1},
      {"own Resources",
       "/F0 Do",
       {{form("/Resources << /XObject << >> >>"), image}, {"/Subtype /Image /Width 1 /Height 1", "abc"}},
       0,
       0},
      {"undecodable with a Filter: skipped", "/F0 Do", {{form("/Filter /FlateDecode"), kSquare}}, 0, 0},
      {"a name that is no XObject", "/F9 Do /F0 Do", {{form(), kSquare}}, 1, 0},
      {"another subtype", "/F0 Do", {{"/Subtype /PS", kSquare}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Page page = draw(c.content, c.xobjects);
    EXPECT_EQ(paths(page.primitives).size(), c.paths);
    std::size_t images = 0;
    // Adds one for each image at the top level of the page, without looking inside clip groups.
    for (const Primitive& primitive : page.primitives) images += std::holds_alternative<Image>(primitive);
    EXPECT_EQ(images, c.images);
  }

  // q's a form leaves open are closed with it: the caller's colour is black again.
  const Page page = draw("/F0 Do " + kSquare, {{form(), "q q 1 0 0 rg " + kSquare}});
  const auto drawn = paths(page.primitives);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(std::get<SolidPaint>(drawn[0].fill).color, (Color{1, 0, 0, 1}));
  // If an unclosed q leaked out of the form, this square would be red too.
  EXPECT_EQ(std::get<SolidPaint>(drawn[1].fill).color, (Color{0, 0, 0, 1}));

  // Strokes just before, inside and just after a form: each takes the state it is painted in, the
  // form's matrix scaling the width inside it.
  const std::string box = " 0 0 1 1 re S";
  const Page around = draw("2 w" + box + " /F0 Do" + box, {{form("/Matrix [3 0 0 3 0 0]"), box + " 7 w" + box}});
  const auto strokes = paths(around.primitives);
  // The form starts with the caller's width of 2, which its matrix makes 2 x 3 = 6, then sets 7,
  // giving 7 x 3 = 21. The last stroke is back at 2, so neither the matrix nor the new width
  // outlives the form.
  const double widths[] = {2, 6, 21, 2};
  ASSERT_EQ(strokes.size(), std::size(widths));
  for (std::size_t i = 0; i < strokes.size(); ++i) EXPECT_NEAR(strokes[i].stroke.width, widths[i] * kS, 1e-9) << i;
}

TEST(FormXObject, OptionalContentOfTheXObjectRoutesItsDrawing) {
  // Groups are objects 6 and 7 here (one XObject).
  const Page page =
      draw("/OC /L0 BDC /F0 Do " + kSquare + " EMC " + kSquare, {{form("/OC 7 0 R"), kSquare + " /OC /L0 BDC"}});
  // The form's square is in its own layer inside the page's; the sequence the form left open ends with it.
  EXPECT_EQ(testing::layer_keys(page.primitives), (std::vector<std::string>{"#1 #0", "#0", ""}));
}

TEST(FormXObject, NestingEnds) {
  // A form drawing itself draws once.
  EXPECT_EQ(
      paths(draw("/F0 Do", {{form("/Resources << /XObject << /F 5 0 R >> >>"), kSquare + " /F Do /F Do"}}).primitives)
          .size(),
      1u);

  // A chain of 14 distinct forms runs 12 deep.
  std::vector<Stream> chain;
  // Form i is object 5 + i, so /N at 6 + i names the next one. Each form paints its square before
  // going deeper, so the number of paths is the number of forms that ran.
  for (int i = 0; i < 14; ++i) {
    chain.push_back({form("/Resources << /XObject << /N " + std::to_string(6 + i) + " 0 R >> >>"), kSquare + " /N Do"});
  }
  EXPECT_EQ(paths(draw("/F0 Do", chain).primitives).size(), 12u);

  // Twelve forms each drawing the next ten times would run 10^12 forms: the page stops at its budget.
  std::vector<Stream> fan_out;
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += " /N Do";
  // The same numbering as the chain, except that the twelfth form's /N leads to object 17, a layer
  // group and not a form, so it adds no runs.
  for (int i = 0; i < 12; ++i) {
    fan_out.push_back({form("/Resources << /XObject << /N " + std::to_string(6 + i) + " 0 R >> >>"), kSquare + ten});
  }
  // Each run paints one square, so the paths count the runs. The limit is read from a default
  // WorkBudget, so the test follows if that value changes.
  EXPECT_EQ(paths(draw("/F0 Do", fan_out).primitives).size(), WorkBudget{}.form_runs);
}

}  // namespace
}  // namespace tavro::pdf_reader
