/*
 * Checks the strict JSON parser's refusals and compares the ways of writing a JSON string. A text
 * escaped in place, appended to a buffer or written in parts must give the same bytes, so the
 * expected value there comes from a second route through the code and not from a typed literal.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/support/json.hpp"
#include "core/support/json_text.hpp"
#include "core/support/utf.hpp"

namespace tavro {
namespace {

TEST(StrictJson, TellsIntegersFromFractions) {
  auto json = parse_json_strict(R"({"a":1,"b":1.0,"c":-3})");
  ASSERT_TRUE(json) << json.error();
  EXPECT_TRUE(is_json_integer((*json)["a"]));
  // 1.0 has a whole value but is written as a fraction, so it must not count as an integer.
  EXPECT_FALSE(is_json_integer((*json)["b"]));
  EXPECT_TRUE(is_json_integer((*json)["c"]));
}

TEST(StrictJson, RefusesDuplicateKeysAtAnyDepth) {
  EXPECT_FALSE(parse_json_strict(R"({"a":1,"a":2})"));
  EXPECT_FALSE(parse_json_strict(R"([{"x":{"k":1,"k":1}}])"));
  EXPECT_TRUE(parse_json_strict(R"([{"k":1},{"k":2}])"));
}

TEST(StrictJson, RefusesDeepNestingCleanly) {
  // One hundred thousand levels would exhaust the stack of a parser that recursed without a limit.
  // The limit is 256: that depth still parses, and the error for deeper text names it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto json = parse_json_strict(deep);
  ASSERT_FALSE(json);
  EXPECT_NE(json.error().find("256"), std::string::npos);
  const std::string ok = std::string(256, '[') + std::string(256, ']');
  EXPECT_TRUE(parse_json_strict(ok));
  EXPECT_FALSE(parse_json_strict("{\"a\":"));
}

TEST(JsonWriting, AStringEscapedInPlaceIsTheLiteralAppendedElsewhere) {
  std::string controls;
  for (char c = 0; c < 0x20; ++c) controls += c;
  std::string long_svg;
  // Close to 389,000 bytes with three characters to escape in each line, far larger than the other
  // texts.
  for (int i = 0; i < 20000; ++i) long_svg += "<line x1=\"" + std::to_string(i) + "\" />\n";
  const std::string texts[] = {"", "plano", "\"", "\\", "\"a\\b\"", "ação \"Corte A\"\t", controls,
                               "a\xff\"b", "\xc3", long_svg};
  for (const std::string& text : texts) {
    std::string appended;
    append_json_string(appended, text);
    EXPECT_EQ(json_string(text), appended) << text;
  }
}

// A literal written in parts, each ending after an ASCII byte, is the literal of the whole text, broken
// or control characters included.
TEST(JsonWriting, ALiteralWrittenInPartsIsTheLiteralOfTheWhole) {
  const std::string texts[] = {"", "plano", "ação \"Corte A\"\t>", "a\xff\"b>\xc3>c", std::string("x\0y>\x1f", 5) + ">z",
                               "\xe2\x82\xac>\xe2\x82>\xac"};
  for (const std::string& text : texts) {
    std::string whole;
    append_json_string(whole, text);
    std::string parts = "\"";
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A cut falls after an ASCII byte and never inside a multi-byte sequence: e2 82 ac > e2 82 >
      // ac is passed as four bytes, three bytes and one.
      if (static_cast<unsigned char>(text[i]) >= 0x80) continue;
      append_json_string_part(parts, std::string_view(text).substr(start, i + 1 - start));
      start = i + 1;
    }
    // The rest after the last ASCII byte, empty when the text ends in one. Parts carry no quotes,
    // so both are added here by hand.
    append_json_string_part(parts, std::string_view(text).substr(start));
    EXPECT_EQ(parts + '"', whole) << text;
  }
}

// Escapes at every place of the eight-byte words the text is moved by, alone, in runs and mixed.
TEST(JsonWriting, AStringEscapedInPlaceMatchesAtEveryOffset) {
  const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "ã", "\"\"\"\"\"\"\"\"\""};
  for (const std::string& special : specials) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text(length, 'x');
        text.insert(at, special);
        // A second escape at the end makes the text grow at two places.
        if (at % 3 == 0) text += '"';
        std::string appended;
        append_json_string(appended, text);
        ASSERT_EQ(json_string(text), appended) << length << " " << at;
      }
    }
  }
  // Every character needs a backslash, so the 1000 characters become 2002 with the surrounding
  // quotes.
  std::string quotes(1000, '"');
  std::string appended;
  append_json_string(appended, quotes);
  EXPECT_EQ(json_string(quotes), appended);
}

// Broken UTF-8 anywhere in a text, among escapes and valid characters, is written as its replacement.
TEST(JsonWriting, BrokenUtf8IsWrittenAsItsReplacement) {
  const std::string texts[] = {"\xff", "<a x=\"1\">\xff</a>", "\"\"\"\"\"\"\"\xc3", "ã\"ação\"\xe2\x82 ok \"\x01\"",
                               std::string(40, '"') + "\xc3(" + std::string(13, 'x')};
  for (const std::string& text : texts) {
    std::string written, replaced;
    append_json_string(written, text);
    // Repairing the text first and then escaping it must give what the writer does in one go.
    append_json_string(replaced, sanitize_utf8(text));
    EXPECT_EQ(written, replaced) << text;
    EXPECT_NE(written.find("\xef\xbf\xbd"), std::string::npos) << text;
  }
}

TEST(JsonWriting, KeepsKeyOrderAndWritesNonFiniteAsNull) {
  OrderedJson json;
  json["z"] = std::numeric_limits<double>::quiet_NaN();
  json["a"] = -std::numeric_limits<double>::infinity();
  json["m"] = 0.5;
  EXPECT_EQ(dump_json(json), R"({"z":null,"a":null,"m":0.5})");
}

}  // namespace
}  // namespace tavro
