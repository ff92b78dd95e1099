/*
 * Checks how annotation entries are read from JSON text and written back: which keys are required,
 * what is refused and with which message, and how null and non-finite numbers travel. Text passes
 * through parse_json_strict and then annotation_entry_from_json, or annotation_entries_from_json
 * for a list; writing goes through annotation_entry_to_json and dump_json. The tests share only a
 * reading helper and one minimal record, so they do not depend on each other's order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/model/annotation_entry_json.hpp"

namespace tavro {
namespace {

// The six required keys and nothing else. The list test joins it to a broken record, so it has to
// stay valid by itself.
constexpr const char* kRequiredOnly =
    R"({"id":"a1","mode":"line","pageIndex":2,"points":[],"measurement":0,"label":""})";

// A text may fail in the parser or in the conversion; both errors come back in the same result, so
// callers need not know which stage refused it.
Result<AnnotationEntry, std::string> read(std::string_view text) {
  auto json = parse_json_strict(text);
  if (!json) return fail(json.error());
  return annotation_entry_from_json(*json);
}

TEST(AnnotationEntry, RequiredKeysOnlyLeaveOptionalFieldsAbsent) {
  auto entry = read(kRequiredOnly);
  ASSERT_TRUE(entry) << entry.error();
  // Fields not set here keep their defaults, so the comparison also proves that reading filled in
  // no optional field.
  AnnotationEntry expected;
  expected.id = "a1";
  expected.mode = "line";
  expected.page_index = 2;
  EXPECT_EQ(*entry, expected);
  // A null optional value counts as absent and the unknown key "colour" is ignored rather than
  // refused.
  EXPECT_EQ(*read(R"({"color":null,"colour":"red","id":"a1","mode":"line","pageIndex":2,)"
                  R"("points":[],"measurement":0,"label":""})"),
            expected);
}

TEST(AnnotationEntry, RefusesMalformedRecords) {
  // A page index must be written as a non-negative integer: 1.0 is refused for its form although
  // its value is whole, and -1 for its sign.
  struct Case {
    const char* json;
    const char* error_part;
  } cases[] = {
      {R"({"id":"a","mode":"m","pageIndex":0,"points":[],"measurement":0})", "missing field `label`"},
      {R"({"id":"a","id":"b","mode":"m","pageIndex":0,"points":[],"measurement":0,"label":""})",
       "duplicate field `id`"},
      {R"({"id":"a","mode":"m","pageIndex":1.0,"points":[],"measurement":0,"label":""})", "usize"},
      {R"({"id":"a","mode":"m","pageIndex":-1,"points":[],"measurement":0,"label":""})", "usize"},
      {R"({"id":null,"mode":"m","pageIndex":0,"points":[],"measurement":0,"label":""})", "null"},
      {R"({"id":"a","mode":"m","pageIndex":0,"points":[[1,2,3]],"measurement":0,"label":""})",
       "AnnotationPoint"},
      {R"({"id":"a","mode":"m","pageIndex":0,"points":[],"measurement":"1","label":""})", "f64"},
      {R"({"id":"a","mode":"m","pageIndex":0,"points":[],"measurement":0,"label":"","filled":1})",
       "boolean"},
      {R"(["a","m",0,[],0,"",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "struct AnnotationEntry with 24 elements"},
      {R"("text")", "struct AnnotationEntry"},
  };
  for (const Case& c : cases) {
    auto entry = read(c.json);
    ASSERT_FALSE(entry) << c.json;
    EXPECT_NE(entry.error().find(c.error_part), std::string::npos) << entry.error();
  }
}

// A point is a pair or an object with its keys in any order; the unknown key z is skipped, so the
// second point is (3, 4).
TEST(AnnotationEntry, ReadsPointFormsAndIntegerMeasurement) {
  auto entry = read(R"({"id":"a","mode":"m","pageIndex":0,"points":[[1,2],{"y":4,"x":3,"z":0}],)"
                    R"("measurement":3,"label":""})");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->points, (std::vector<AnnotationPoint>{{1, 2}, {3, 4}}));
  EXPECT_EQ(entry->measurement, 3.0);
}

// The array form has no keys, so nulls must hold the places of unset fields before the last one. A
// field added or moved shifts these values and the count of 24 expected above.
TEST(AnnotationEntry, ArrayFormReadsLikeObjectForm) {
  auto from_array = read(R"(["a","arrow",1,[[0,0]],2.5,"L",["x"],"p","#dc2626","n","note","t",true,)"
                         R"("dashed",1.5,false,true,false,null,null,null,null,null,0.26])");
  auto from_object = read(
      R"({"id":"a","mode":"arrow","pageIndex":1,"points":[{"x":0,"y":0}],"measurement":2.5,"label":"L",)"
      R"("segmentLabels":["x"],"perimeterLabel":"p","color":"#dc2626","name":"n","note":"note","text":"t",)"
      R"("filled":true,"strokeStyle":"dashed","strokeWidth":1.5,"doubleArrow":false,"arrowStart":true,)"
      R"("arrowEnd":false,"scaleXamlToMm":0.26})");
  ASSERT_TRUE(from_array) << from_array.error();
  ASSERT_TRUE(from_object) << from_object.error();
  EXPECT_EQ(*from_array, *from_object);
}

// Comparing the whole text fixes the key order, shows that unset optional fields are left out, and
// shows that doubles keep a decimal point: 2 becomes 2.0.
TEST(AnnotationEntry, WritesKeysInOrderAndRoundTrips) {
  AnnotationEntry entry;
  entry.id = "a";
  entry.mode = "text";
  entry.points = {{1.5, 2}};
  entry.label = "L";
  entry.text = "hello";
  entry.cloud = true;
  const std::string written = dump_json(annotation_entry_to_json(entry));
  EXPECT_EQ(written,
            R"({"id":"a","mode":"text","pageIndex":0,"points":[{"x":1.5,"y":2.0}],)"
            R"("measurement":0.0,"label":"L","text":"hello","cloud":true})");
  EXPECT_EQ(*read(written), entry);
}

// JSON has no NaN or infinity, so null takes their place.
TEST(AnnotationEntry, WritesNonFiniteNumbersAsNull) {
  AnnotationEntry entry;
  entry.measurement = std::numeric_limits<double>::quiet_NaN();
  entry.stroke_width = std::numeric_limits<double>::infinity();
  const std::string written = dump_json(annotation_entry_to_json(entry));
  EXPECT_NE(written.find(R"("measurement":null)"), std::string::npos);
  EXPECT_NE(written.find(R"("strokeWidth":null)"), std::string::npos);
}

// Null gives NaN for a required number and an absent value for an optional one. NaN never equals
// itself, hence isnan instead of a comparison.
TEST(AnnotationEntry, NullNumbersReadAsNaNOrAbsent) {
  const char* text = R"([{"id":"a","mode":"m","pageIndex":0,"points":[{"x":null,"y":1},[2,null]],)"
                     R"("measurement":null,"label":"","strokeWidth":null}])";
  auto json = parse_json_strict(text);
  ASSERT_TRUE(json);
  auto stored = annotation_entries_from_json(*json);
  ASSERT_TRUE(stored) << stored.error();
  const AnnotationEntry& entry = stored->at(0);
  EXPECT_TRUE(std::isnan(entry.measurement));
  EXPECT_TRUE(std::isnan(entry.points.at(0).x));
  EXPECT_EQ(entry.points.at(0).y, 1);
  EXPECT_TRUE(std::isnan(entry.points.at(1).y));
  EXPECT_FALSE(entry.stroke_width);
  // Texts and indices stay required.
  auto no_id = parse_json_strict(R"([{"id":null,"mode":"m","pageIndex":0,"points":[],"measurement":0,"label":""}])");
  EXPECT_FALSE(annotation_entries_from_json(*no_id));
}

// A list is read whole or not at all: the valid first record does not save it from {}, which lacks
// the required keys. An empty object is an error too, not an empty list.
TEST(AnnotationEntry, AnErrorInOneRecordFailsTheList) {
  auto list = parse_json_strict(std::string("[") + kRequiredOnly + ",{}]");
  ASSERT_TRUE(list);
  EXPECT_FALSE(annotation_entries_from_json(*list));
  EXPECT_FALSE(annotation_entries_from_json(Json::object()));
}

}  // namespace
}  // namespace tavro
