/*
 * Compares the JSON form of a page with exact text for small hand-made geometries, and parses it
 * back for random sheets to compare values with the records they came from. Together they fix the
 * key order, which keys may be absent, how numbers and strings that JSON cannot hold are written,
 * and that the text handed out in pieces joins to the text written whole.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/geometry/geometry_json.hpp"
#include "core/support/json.hpp"
#include "tools/fixtures/geometry_sheets.hpp"

namespace tavro {
namespace {

// An empty prims list is still written as [], while fonts is left out altogether.
TEST(GeometryJson, EmptyPageHasNoFontsKey) {
  EXPECT_EQ(page_geometry_to_json(page_geometry(Page{}, 0)), R"({"width":841,"height":594,"prims":[]})");
}

// Holds one record of each kind and compares the whole text, so key order counts. A shape without
// a stroke still writes stroke, sw and dash, as null, 0 and [], whereas eo appears only when it is
// true.
TEST(GeometryJson, KeysInRecordOrderAndNonFiniteAsNull) {
  const double inf = std::numeric_limits<double>::infinity();
  PageGeometry geometry;
  geometry.width = 10.5;
  geometry.height = std::nan("");
  GeomShape shape;
  // The second contour has no points and must stay as [] instead of vanishing.
  shape.sp = {{{0, 0}, {1.5, -2}}, {}};
  shape.stroke = "#FF0000";
  shape.sw = 2;
  shape.dash = {1, 0.25};
  shape.bbox = {0, -2, 1.5, inf};
  GeomShape filled;
  filled.sp = {{{1, 1}}};
  filled.fill = "rgba(1,2,3,0.500)";
  filled.even_odd = true;
  GeomText text{1, 2, "a\"b\\c\n\x01", 12, "none", "vfont-0000abcd", -inf};
  GeomImage image{std::make_shared<const std::string>("data:image/png;base64,AA=="), {1, 0, 0, 1, 3, 4}, {3, 4, 4, 5}};
  const GeomClip clip{{{{0, 0}, {4, 0}, {4, 3}}}, true, {0, 0, 4, 3}};
  geometry.prims = {shape, filled, clip, text, image, GeomClipEnd{}};
  geometry.fonts = {{"vfont-0000abcd", "data:font/ttf;base64,AA=="}};

  // The j in the raw string delimiters is needed because the rgba colour is followed by a quote,
  // and a parenthesis plus quote would end a plain raw string.
  EXPECT_EQ(page_geometry_to_json(geometry),
            R"j({"width":10.5,"height":null,"prims":[)j"
            R"j({"t":"shape","sp":[[[0,0],[1.5,-2]],[]],"stroke":"#FF0000","sw":2,"dash":[1,0.25],"fill":null,"bbox":[0,-2,1.5,null]},)j"
            R"j({"t":"shape","sp":[[[1,1]]],"stroke":null,"sw":0,"dash":[],"fill":"rgba(1,2,3,0.500)","eo":true,"bbox":[0,0,0,0]},)j"
            R"j({"t":"clip","sp":[[[0,0],[4,0],[4,3]]],"eo":true,"bbox":[0,0,4,3]},)j"
            R"j({"t":"text","x":1,"y":2,"s":"a\"b\\c\n\u0001","fs":12,"fill":"none","fam":"vfont-0000abcd","rot":null},)j"
            R"j({"t":"image","url":"data:image/png;base64,AA==","m":[1,0,0,1,3,4],"bbox":[3,4,4,5]},)j"
            R"j({"t":"clipEnd"}],)j"
            R"j("fonts":[{"fam":"vfont-0000abcd","url":"data:font/ttf;base64,AA=="}]})j");
}

// The byte FF never occurs in UTF-8, so copied as it is it would make the text unreadable to a
// strict parser.
TEST(GeometryJson, InvalidUtf8IsReplacedSoTheTextStaysJson) {
  PageGeometry geometry;
  // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
  geometry.prims = {GeomText{0, 0, "a\xFF" "b", 1, "none", "Arial", 0}};
  const auto parsed = parse_json_strict(page_geometry_to_json(geometry));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ((*parsed)["prims"][0]["s"], "a\xEF\xBF\xBD" "b");
}

// Numbers are compared for exact equality, so they must be written with enough digits to give back
// the same double.
TEST(GeometryJson, RandomSheetsParseBackToTheSameNumbers) {
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    const PageGeometry geometry = page_geometry(fixtures::random_sheet(seed, 200), 0);
    const auto parsed = parse_json_strict(page_geometry_to_json(geometry));
    ASSERT_TRUE(parsed) << parsed.error();
    const Json& prims = (*parsed)["prims"];
    ASSERT_EQ(prims.size(), geometry.prims.size());
    for (std::size_t i = 0; i < prims.size(); ++i) {
      if (const auto* shape = std::get_if<GeomShape>(&geometry.prims[i])) {
        ASSERT_EQ(prims[i]["t"], "shape");
        ASSERT_EQ(prims[i]["sp"].size(), shape->sp.size());
        // A shape may have no contours or an empty first one, and then there is no first point to
        // compare.
        if (!shape->sp.empty() && !shape->sp[0].empty()) {
          EXPECT_EQ(prims[i]["sp"][0][0][0].get<double>(), shape->sp[0][0].x);
        }
        EXPECT_EQ(prims[i]["bbox"][3].get<double>(), shape->bbox[3]);
      } else if (const auto* text = std::get_if<GeomText>(&geometry.prims[i])) {
        EXPECT_EQ(prims[i]["s"], text->s);
        EXPECT_EQ(prims[i]["fs"].get<double>(), text->fs);
      } else if (const auto* image = std::get_if<GeomImage>(&geometry.prims[i])) {
        EXPECT_EQ(prims[i]["m"][4].get<double>(), image->m.e);
      } else if (const auto* clip = std::get_if<GeomClip>(&geometry.prims[i])) {
        ASSERT_EQ(prims[i]["t"], "clip");
        EXPECT_EQ(prims[i]["sp"][0][1][0].get<double>(), clip->sp[0][1].x);
        // The key must be present exactly when the rule is even-odd; a written false would fail
        // here.
        EXPECT_EQ(prims[i].contains("eo"), clip->even_odd);
      } else {
        // Compares the whole object, so the end of a clip may carry nothing but its type.
        EXPECT_EQ(prims[i], Json::object({{"t", "clipEnd"}}));
      }
    }
    EXPECT_EQ((*parsed)["fonts"].size(), 1u);
  }
}

// Handed out in pieces, the text is the one written whole, for sheets of one piece and of many.
TEST(GeometryJson, WrittenInPiecesItIsTheWholeText) {
  // many states whether the sheet should be long enough to come out in more than one piece.
  // Without it, the large sheet could arrive whole and the joining would go untested.
  const struct {
    Page page;
    bool many;
  } cases[] = {{fixtures::random_sheet(3, 200), false}, {fixtures::polyline_sheet(200000), true}};
  for (const auto& c : cases) {
    std::string joined;
    std::size_t pieces = 0;
    write_page_geometry_json(c.page, 0, [&](std::string_view piece) {
      ++pieces;
      joined += piece;
    });
    EXPECT_EQ(joined, page_geometry_json(c.page, 0));
    EXPECT_EQ(pieces > 1, c.many) << pieces;
  }
}

}  // namespace
}  // namespace tavro
