/*
 * Tests how annotation records cross the command boundary: written as JSON, read from command
 * arguments in object or array form, and converted to PDF annotations. The reading tests go
 * through read_annotations, which runs the argument reader on a JSON text and hands back its
 * error. Tables of cases drive the tests of errors and arrow heads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/dispatch/annotation_info.hpp"
#include "app/dispatch/command_args.hpp"
#include "app/dispatch/pdf_annotation.hpp"

namespace tavro::app {
namespace {

// The key order the writer must keep. The array form in the reading test uses the same positions:
// its ninth value, "#dc2626", is the color.
constexpr const char* kAllKeys[] = {
    "id",          "mode",         "pageIndex",  "points",      "measurement", "label",
    "segmentLabels", "perimeterLabel", "color",  "name",        "note",        "text",
    "filled",      "strokeStyle",  "strokeWidth", "doubleArrow", "arrowStart",  "arrowEnd",
    "markup",      "hideSegments", "diameter",   "closed",      "cloud",       "scaleXamlToMm"};

Result<std::vector<AnnotationInfo>, std::string> read_annotations(std::string_view text) {
  const std::vector<ArgSpec> specs = {{"annotations", ArgKind::AnnotationList, true}};
  // Only the argument reader's errors are returned to the test; the text itself has to be
  // well-formed JSON.
  auto args = read_command_args("save_as_dwfx", specs, parse_json_strict(text).value());
  if (!args) return fail(std::move(args).error());
  // An absent list reads as an empty one, so callers tell only success from error.
  return args->optional<std::vector<AnnotationInfo>>("annotations").value_or(std::vector<AnnotationInfo>{});
}

TEST(AnnotationInfo, IsWrittenWithAll24KeysInOrderAbsentOnesNull) {
  AnnotationInfo info;
  info.id = "a1";
  info.mode = "line";
  info.page_index = 2;
  info.points = {{1, 2}};
  info.label = "10 mm";
  // JSON has no infinity, so this width is expected as null although it is set.
  info.stroke_width = std::numeric_limits<double>::infinity();
  const OrderedJson json = annotation_info_to_json(info);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, std::vector<std::string>(std::begin(kAllKeys), std::end(kAllKeys)));
  // measurement was not set either, yet it is expected as 0.0, not null. Coordinates keep their
  // decimal point, while pageIndex is written as an integer.
  EXPECT_EQ(dump_json(json),
            R"({"id":"a1","mode":"line","pageIndex":2,"points":[{"x":1.0,"y":2.0}],"measurement":0.0,)"
            R"("label":"10 mm","segmentLabels":null,"perimeterLabel":null,"color":null,"name":null,)"
            R"("note":null,"text":null,"filled":null,"strokeStyle":null,"strokeWidth":null,)"
            R"("doubleArrow":null,"arrowStart":null,"arrowEnd":null,"markup":null,"hideSegments":null,)"
            R"("diameter":null,"closed":null,"cloud":null,"scaleXamlToMm":null})");
}

TEST(AnnotationInfo, ArgumentSkipsUnknownKeysAndReadsBothForms) {
  // The first record is an object with an unknown key (selected), a null color and a point in each
  // form. The second is an array, where position alone names the field: the twelfth value is text
  // and the last of the 24 is scaleXamlToMm.
  const auto infos = read_annotations(
      R"({"annotations": [
           {"id": "a", "mode": "arrow", "pageIndex": 0, "points": [[1, 2], {"x": 3, "y": 4}],
            "measurement": 3, "label": "", "selected": true, "color": null},
           ["b", "text", 1, [], 0, "nota", null, null, "#dc2626", null, null, "olá", null, null, null,
            null, null, null, null, null, null, null, null, 0.5]]})");
  ASSERT_TRUE(infos) << infos.error();
  ASSERT_EQ(infos->size(), 2u);
  EXPECT_EQ((*infos)[0].points, (std::vector<AnnotationPointInfo>{{1, 2}, {3, 4}}));
  EXPECT_EQ((*infos)[0].measurement, 3.0);
  // An explicit null reads the same as a missing key.
  EXPECT_FALSE((*infos)[0].color);
  EXPECT_EQ((*infos)[1].text, "olá");
  EXPECT_EQ((*infos)[1].scale_xaml_to_mm, 0.5);
}

TEST(AnnotationInfo, ArgumentErrorsNameTheFieldAndTheBoundaryTypes) {
  struct Case {
    const char* arguments;
    const char* expected;
  };
  // In order: a missing measurement, an array of 5 values instead of 24, a bare number as a
  // record, a point with one coordinate, a boolean as a point, and an object where the list
  // belongs.
  const Case cases[] = {
      {R"({"annotations": [{"id": "a", "mode": "m", "pageIndex": 0, "points": [], "label": ""}]})",
       "measurement"},
      {R"({"annotations": [["a", "m", 0, [], 0]]})", "struct AnnotationInfo with 24 elements"},
      {R"({"annotations": [7]})", "struct AnnotationInfo"},
      {R"({"annotations": [{"id": "a", "mode": "m", "pageIndex": 0, "points": [[1]], "measurement": 0,
           "label": ""}]})",
       "struct AnnotationPointInfo with 2 elements"},
      {R"({"annotations": [{"id": "a", "mode": "m", "pageIndex": 0, "points": [true], "measurement": 0,
           "label": ""}]})",
       "struct AnnotationPointInfo"},
      {R"({"annotations": {"id": "a"}})", "`annotations`"},
  };
  for (const auto& c : cases) {
    const auto infos = read_annotations(c.arguments);
    ASSERT_FALSE(infos) << c.arguments;
    EXPECT_NE(infos.error().find(c.expected), std::string::npos) << infos.error();
    // Messages must speak of AnnotationInfo; the name AnnotationEntry must not reach the caller.
    EXPECT_EQ(infos.error().find("AnnotationEntry"), std::string::npos) << infos.error();
  }
}

TEST(PdfAnnotation, ArrowHeadsFollowTheirDefaults) {
  struct Case {
    std::optional<bool> double_arrow, arrow_start, arrow_end;
    bool start, end;
  };
  // With nothing set, only the end has a head. double_arrow turns the start on by default, but an
  // explicit flag wins: true with arrow_start false gives a head at the end only.
  const Case cases[] = {
      {true, std::nullopt, std::nullopt, true, true},
      {true, false, std::nullopt, false, true},
      {std::nullopt, std::nullopt, std::nullopt, false, true},
      {std::nullopt, true, false, true, false},
  };
  for (const auto& c : cases) {
    AnnotationInfo info;
    info.double_arrow = c.double_arrow;
    info.arrow_start = c.arrow_start;
    info.arrow_end = c.arrow_end;
    const auto pdf = to_pdf_annotations(std::vector<AnnotationInfo>{info});
    // Stops the test before pdf[0] would be read from an empty list.
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(pdf[0].arrow_start, c.start);
    EXPECT_EQ(pdf[0].arrow_end, c.end);
  }
}

TEST(PdfAnnotation, KeepsEveryRecordAndDefaultsFlagsToFalse) {
  // No list and an empty list both convert to no annotations.
  EXPECT_TRUE(to_pdf_annotations(std::nullopt).empty());
  EXPECT_TRUE(to_pdf_annotations(std::vector<AnnotationInfo>{}).empty());

  // An unknown mode and a page index of 999 must pass through unchanged: the conversion neither
  // drops nor corrects such records.
  AnnotationInfo odd;
  odd.mode = "hologram";
  odd.page_index = 999;
  odd.points = {{1, 2}};
  odd.color = "#00FF00";
  odd.stroke_width = 2;
  AnnotationInfo cloud;
  cloud.mode = "cloud";
  cloud.cloud = true;
  cloud.filled = true;
  const auto pdf = to_pdf_annotations(std::vector<AnnotationInfo>{odd, cloud});
  ASSERT_EQ(pdf.size(), 2u);
  EXPECT_EQ(pdf[0].page_index, 999u);
  EXPECT_EQ(pdf[0].mode, "hologram");
  EXPECT_EQ(pdf[0].points, odd.points);
  EXPECT_EQ(pdf[0].color, "#00FF00");
  EXPECT_EQ(pdf[0].stroke_width, 2.0);
  // None of these flags was set on odd, so each must come out false rather than undecided; the
  // second record shows that set flags survive.
  EXPECT_FALSE(pdf[0].filled || pdf[0].markup || pdf[0].closed || pdf[0].cloud);
  EXPECT_TRUE(pdf[1].cloud && pdf[1].filled);
}

}  // namespace
}  // namespace tavro::app
