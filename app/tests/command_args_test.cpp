/*
 * Pins how a command's JSON arguments become typed values under a list of ArgSpec entries.
 * read_command_args takes the command name, the specs and the parsed object, and gives either
 * values to be read by key and type or an error text that names the command. The tests cover
 * refused input, the accepted kinds, optional arguments and the wiping of texts after use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/dispatch/command_args.hpp"
#include "core/support/secret_wipe.hpp"

namespace tavro::app {
namespace {

// The input is JSON written in the tests, so the result is unwrapped without a check.
Json parse(std::string_view text) { return parse_json_strict(text).value(); }

const std::vector<ArgSpec> kPageSpecs = {{"docId", ArgKind::Text}, {"pageIndex", ArgKind::Size}};

// key_named includes the backticks that the error text puts around a key.
struct RefusedCase {
  const char* arguments;
  const char* key_named;
};

TEST(CommandArgs, RefusesWhatTheSpecsDoNotAllowNamingCommandAndKey) {
  // A size must be written as an integer: 1.0 is refused although its value is whole, and so are a
  // string and a null. Keys are matched by case, so DocId counts as a missing docId.
  const RefusedCase cases[] = {
      {R"({"docId": "d"})", "`pageIndex`"},
      {R"({"docId": "d", "pageIndex": -1})", "`pageIndex`"},
      {R"({"docId": "d", "pageIndex": 1.5})", "`pageIndex`"},
      {R"({"docId": "d", "pageIndex": 1.0})", "`pageIndex`"},
      {R"({"docId": "d", "pageIndex": "1"})", "`pageIndex`"},
      {R"({"docId": "d", "pageIndex": null})", "`pageIndex`"},
      {R"({"docId": 7, "pageIndex": 0})", "`docId`"},
      {R"({"DocId": "d", "pageIndex": 0})", "`docId`"},
  };
  for (const auto& c : cases) {
    const auto args = read_command_args("get_page_svg", kPageSpecs, parse(c.arguments));
    ASSERT_FALSE(args) << c.arguments;
    EXPECT_NE(args.error().find("`get_page_svg`"), std::string::npos) << args.error();
    EXPECT_NE(args.error().find(c.key_named), std::string::npos) << args.error();
  }
}

TEST(CommandArgs, ReadsEachKindAndSkipsUnknownKeys) {
  const std::vector<ArgSpec> specs = {
      {"docId", ArgKind::Text},        {"pageIndex", ArgKind::Size},       {"tolerance", ArgKind::Float},
      {"visible", ArgKind::Bool},      {"docIds", ArgKind::TextList},      {"pageIndices", ArgKind::SizeList},
      {"points", ArgKind::PointList},
  };
  // 18446744073709551615 is 2^64 - 1, the largest 64-bit value; reading it through a double or a
  // signed integer would change it. The tolerance is written as the integer 2 because a Float
  // accepts whole numbers too.
  const auto args = read_command_args(
      "c", specs,
      parse(R"({"docId": "d", "pageIndex": 18446744073709551615, "tolerance": 2, "visible": false,
                "docIds": ["a", "b"], "pageIndices": [0, 3], "points": [[1, 2.5], [3, 4]], "extra": {}})"));
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(args->get<std::string>("docId"), "d");
  EXPECT_EQ(args->get<std::uint64_t>("pageIndex"), 18446744073709551615u);
  EXPECT_EQ(args->get<double>("tolerance"), 2.0);
  EXPECT_FALSE(args->get<bool>("visible"));
  EXPECT_EQ(args->get<std::vector<std::string>>("docIds"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(args->get<std::vector<std::uint64_t>>("pageIndices"), (std::vector<std::uint64_t>{0, 3}));
  EXPECT_EQ(args->get<PointPairs>("points"), (PointPairs{{1, 2.5}, {3, 4}}));
}

TEST(CommandArgs, TextsAreWipedOnceTheCommandHasTakenThem) {
  const std::vector<ArgSpec> specs = {{"pin", ArgKind::Text}, {"names", ArgKind::TextList}, {"page", ArgKind::Size}};
  Json arguments = parse(R"({"pin": "1234", "names": ["a"], "page": 2, "nested": {"otp": "123456"}})");
  auto args = read_command_args("sign_document", specs, arguments);
  ASSERT_TRUE(args.ok());
  // Wiping empties the texts but keeps the shape: the one-element list still has one element, now
  // empty, and the number 2 is untouched.
  args->wipe_texts();
  EXPECT_EQ(args->get<std::string>("pin"), "");
  EXPECT_EQ(args->get<std::vector<std::string>>("names"), std::vector<std::string>{""});
  EXPECT_EQ(args->get<std::uint64_t>("page"), 2u);
  // The parsed JSON holds the same texts separately and needs its own wipe. This one follows
  // nested objects, so it also clears otp, which no spec mentions.
  wipe_texts(arguments);
  EXPECT_EQ(dump_json(arguments), R"({"names":[""],"nested":{"otp":""},"page":2,"pin":""})");
}

TEST(CommandArgs, OptionalArgumentsAreAbsentWhenMissingOrNull) {
  // The third member marks an argument as optional.
  const std::vector<ArgSpec> specs = {{"dpi", ArgKind::Float, true},
                                      {"pageIndices", ArgKind::SizeList, true},
                                      {"annotations", ArgKind::AnnotationList, true}};
  const auto args = read_command_args("export_pdf", specs, parse(R"({"dpi": null})"));
  ASSERT_TRUE(args) << args.error();
  EXPECT_FALSE(args->optional<double>("dpi"));
  EXPECT_FALSE(args->optional<std::vector<std::uint64_t>>("pageIndices"));
  EXPECT_FALSE(args->optional<std::vector<AnnotationInfo>>("annotations"));

  // Optional covers absence, not a wrong type: one bad element, here -2, refuses the whole list.
  const auto wrong = read_command_args("export_pdf", specs, parse(R"({"pageIndices": [1, -2]})"));
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().find("`pageIndices`"), std::string::npos);
}

TEST(CommandArgs, PointPairsMustHaveTwoNumbers) {
  const std::vector<ArgSpec> specs = {{"points", ArgKind::PointList}};
  // The cases are too few numbers, too many, an object in place of a pair, and a string that looks
  // like a number but is not converted.
  for (const char* arguments : {R"({"points": [[1]]})", R"({"points": [[1, 2, 3]]})",
                                R"({"points": [{"x": 1, "y": 2}]})", R"({"points": [[1, "2"]]})"}) {
    EXPECT_FALSE(read_command_args("measure_area", specs, parse(arguments))) << arguments;
  }
}

TEST(CommandArgs, TheArgumentsMustBeAnObject) {
  // An array parses as valid JSON, so the refusal comes from read_command_args, which still names
  // the command.
  const auto args = read_command_args("get_page_svg", kPageSpecs, parse("[1, 2]"));
  ASSERT_FALSE(args);
  EXPECT_NE(args.error().find("`get_page_svg`"), std::string::npos);
}

}  // namespace
}  // namespace tavro::app
