/*
 * Tests the reading of content streams at three levels: the parser alone, the count of painting
 * words, and pages drawn by the interpreter. Parser tests turn operations into text, read whole or
 * in pieces, and compare strings. Most interpreter tests go through draw(), which builds a
 * one-page PDF around a content stream and its resources and reads it as a document; paths() and
 * only_path() then pick out the primitives to check. Expected coordinates are PDF points scaled by
 * kS, with y measured down from kH. The work budget test drives the interpreter directly instead.
 */
#include <cmath>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "core/geometry/geom_bin.hpp"
#include "core/geometry/geometry_json.hpp"
#include "core/svg/page_svg.hpp"
#include "pdf-reader/content_stream/content_interpreter.hpp"
#include "pdf-reader/content_stream/content_parser.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::pdf_ref;
using fixtures::PdfFileBuilder;

// Page units per PDF point: 72 points give 96 units, so the 792-point page is 1056 units high.
constexpr double kS = 96.0 / 72;
constexpr double kH = 792 * kS;  // page height of [0 0 612 792] in page units

// Page 1 of a file whose only page has content and resources (entries of its Resources dictionary);
// objects 10 and 11 are the groups of layers 0 and 1, 12 a group of layer 2.
Page draw(const std::string& content, const std::string& resources = "") {
  PdfFileBuilder builder;
  // The groups are named here before they are added, so their numbers must match the order of the
  // add calls below.
  builder.add("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R 12 0 R] >> >>");
  builder.add("<< /Type /Pages /Kids [3 0 R] /MediaBox [0 0 612 792] >>");
  builder.add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + resources + " >> >>");
  builder.add_stream("", content);
  // Four objects exist by now; reserving until number 9 comes back uses up 5 to 9, so the first
  // group added gets number 10 whatever the test draws.
  while (builder.reserve() < 9) {
  }
  builder.add("<< /Type /OCG /Name (L0) >>");
  builder.add("<< /Type /OCG /Name (L1) >>");
  builder.add("<< /Type /OCG /Name (L2) >>");
  builder.set_trailer("/Root 1 0 R");
  return testing::read_document(builder.build()).pages.at(0);
}

// The two-command path a line is drawn as.
Path as_path(const Line& line) {
  Path path;
  path.commands = {MoveTo{line.x1, line.y1}, LineTo{line.x2, line.y2}};
  path.stroke = line.stroke;
  return path;
}

// The paths among primitives, clip groups opened; a lone stroked segment, read as a line, stands
// here as its path.
std::vector<Path> paths(const std::vector<Primitive>& primitives) {
  // Text and other primitives are passed over. The recursion adds a clip group's paths at the
  // group's own place, so the result stays in painting order.
  std::vector<Path> out;
  for (const Primitive& primitive : primitives) {
    if (const auto* path = std::get_if<Path>(&primitive)) out.push_back(*path);
    if (const auto* line = std::get_if<Line>(&primitive)) out.push_back(as_path(*line));
    if (const auto* group = std::get_if<ClipGroup>(&primitive)) {
      for (const Path& inner : paths(group->children)) out.push_back(inner);
    }
  }
  return out;
}

Path only_path(const std::string& content, const std::string& resources = "") {
  const auto found = paths(draw(content, resources).primitives);
  // A throw ends the calling test with the count; returning a default path could let a check for
  // empty or zero values pass.
  if (found.size() != 1) throw std::runtime_error("expected one path, got " + std::to_string(found.size()));
  return found[0];
}

// std::get throws when the path has no solid fill, so an unfilled path cannot be mistaken for a
// black one.
Color fill_of(const Path& path) { return std::get<SolidPaint>(path.fill).color; }

void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
  // ASSERT_EQ leaves only this helper, which is enough to keep the loop from reading past the
  // shorter list; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

// The array and the 0 make two operands for d. The entries between BI and ID are not reported as
// operands, so BI counts none, and the bytes after ID are skipped up to EI. The stray ) ends the
// reading, so the Q behind it is never reported.
TEST(ContentParser, StopsAtTheFirstUnreadableSequence) {
  const std::string content = "1 0 0 RG [1 [2 3] << /K (v) >>] 0 d BI /W 1 /H 1 ID \x01\x02 EI q ) Q";
  std::vector<std::string> ops;
  parse_content({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()},
                [&](const ContentOperation& op) {
                  ops.push_back(std::string(op.op) + ":" + std::to_string(op.operands.size()));
                  return true;
                });
  EXPECT_EQ(ops, (std::vector<std::string>{"RG:3", "d:2", "BI:0", "EI:0", "q:0"}));
}

// Operands as text: numbers, names and strings as read, arrays in [], dictionaries in <<>>.
std::string describe(const ContentOperand& o) {
  switch (o.kind) {
    case ContentOperand::Kind::Null: return "null";
    // A boolean operand has no field of its own: it is held in number, nonzero for true.
    case ContentOperand::Kind::Boolean: return o.number != 0 ? "true" : "false";
    case ContentOperand::Kind::Number: {
      std::ostringstream out;
      out << o.number;
      return out.str();
    }
    case ContentOperand::Kind::Name: return o.text;
    case ContentOperand::Kind::String: return "(" + o.text + ")";
    case ContentOperand::Kind::Array: {
      std::string out = "[";
      for (const ContentOperand& item : o.items) out += describe(item) + ",";
      return out + "]";
    }
    case ContentOperand::Kind::Dictionary: {
      std::string out = "<<";
      // Keys and values are parallel lists, so keys[i] belongs to items[i].
      for (std::size_t i = 0; i < o.keys.size(); ++i) out += o.keys[i] + "=" + describe(o.items[i]) + ",";
      return out + ">>";
    }
  }
  return "?";
}

// The operations of content as text; with a piece size, read through a ContentParser fed pieces of
// that size. Reading stops after the operation named stop.
std::string parsed(std::string_view content, std::size_t piece_size = 0, std::string_view stop = "") {
  std::string out;
  const auto run = [&](const ContentOperation& op) {
    for (const ContentOperand& operand : op.operands) out += describe(operand) + " ";
    out += std::string(op.op) + ";";
    // Answering false tells the parser to stop. The operation named stop is already in the output
    // by then, and an empty stop matches no operator, so everything is read.
    return op.op != stop;
  };
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  if (piece_size == 0) {
    parse_content(bytes, run);
    return out;
  }
  ContentParser parser(run);
  for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
    // feed answers false once the reading has ended early, and nothing may be added after that, so
    // finish() is skipped.
    if (!parser.feed(bytes.subspan(at, std::min(piece_size, bytes.size() - at)))) return out;
  }
  // When the pieces run out, the last word could still have gone on (S might have become Sf), so
  // finish() is what tells the parser that it is complete.
  parser.finish();
  return out;
}

// Each pair is a content and the text parsed() gives for it: a space after each operand and a
// semicolon after each operation. An empty text means that reading ended before any operation was
// complete. Some values worked out: \101 is octal for A and \7 is the byte 7; in the hex string
// the lone last digit 6 is read as 60, the backquote; /#41 is /A, while /C# keeps its # because no
// hex digits follow.
constexpr std::pair<std::string_view, std::string_view> kTokenCases[] = {
      {"+.5 -3. 12 0.25 w", "0.5 -3 12 0.25 w;"},
      {"1e5 2 x", "1e5;2 x;"},  // no exponents in PDF numbers: a word
      {"1%c\n\r 2 m", "1 2 m;"},
      {"/A#20b /#41 /C# N", "/A b /A /C# N;"},
      {R"x((a\(b\)c) (x(y)z) (\101\7\\) Tj)x", "(a(b)c) (x(y)z) (A\x07\\) Tj;"},
      {"(l1\\\nl2\r\nl3) Tj", "(l1l2\nl3) Tj;"},  // a line continuation, CR LF read as LF
      {"<48 65 6c6C 6> Tj", "(Hell`) Tj;"},
      {"true false null [1 /N (s)] << /K [2] /D << /E 3 >> >> X", "true false null [1,/N,(s),] <</K=[2,],/D=<</E=3,>>,>> X;"},
      {"q<</A 1>>BDC(x)Tj]Q", "q;<</A=1,>> BDC;(x) Tj;"},  // a stray ] ends the stream
      // operands of each kind after operands of others, in the same places
      {"/F1 12 Tf (Hi) Tj [(a) 5] TJ /P <</K 1>> BDC 3 w", "/F1 12 Tf;(Hi) Tj;[(a),5,] TJ;/P <</K=1,>> BDC;3 w;"},
      {"<< /A >> X 1 0 0 RG", ""},       // a key without a value
      {"(unterminated Tj", ""},
      {"<4G> Tj", ""},
      {"{ 1 }", ""},
      {"[1 n] 2 m", ""},                  // an operator inside an array
};

TEST(ContentParser, ReadsEveryKindOfToken) {
  for (const auto& [content, want] : kTokenCases) {
    EXPECT_EQ(parsed(content), want) << content;
  }
}

TEST(ContentParser, InlineImageDataEndsAtAStandaloneEI) {
  // The EI inside xEIyy touches other characters and so belongs to the data; the one between white
  // space ends it.
  EXPECT_EQ(parsed("BI /W 2 ID \nxEIyy EI\n Q"), "BI;EI;Q;");
  EXPECT_EQ(parsed("BI ID abc"), "BI;") << "image data without an EI ends the stream";
}

// Content decoded piece by piece is read as it would be whole, wherever the pieces end: inside a
// number, a name, a string, an operator or inline image data.
TEST(ContentParser, PiecesOfAnySizeReadAsTheWhole) {
  std::vector<std::string_view> contents;
  for (const auto& [content, want] : kTokenCases) contents.push_back(content);
  for (const std::string_view content : {"BI /W 2 ID \nxEIyy EI\n Q", "BI ID abc",
                                         "0 0 m 100 100 l S 1 0 0 RG q 12.5 w Q BI /W 1 ID EIEI EI Q 7 0 0 1 0 0 cm",
                                         "q %1 2 m\n Q   \n  1 0 0 RG  %x\r\n S %y"}) {
    contents.push_back(content);
  }
  for (const std::string_view content : contents) {
    const std::string whole = parsed(content);
    // Sizes run from one byte to the whole length, so each position in the content is a piece
    // boundary at least once, and the last size feeds it all in one piece.
    for (std::size_t piece = 1; piece <= content.size(); ++piece) {
      EXPECT_EQ(parsed(content, piece), whole) << content << " in pieces of " << piece;
    }
  }
  // In pieces of 3, S and Q arrive together as "S Q", so the parser has to stop in the middle of a
  // piece and not just between pieces.
  EXPECT_EQ(parsed("q 1 w S Q q", 3, "S"), "q;1 w;S;") << "an operation answered false stops the reading";
}

TEST(ContentParser, PaintingWordsBoundThePathsAPageCanPaint) {
  // The count may be too high but must not be too low. The first content paints with S, f* and b,
  // which makes 3; in the third the name /S is not counted, but the S and the f inside strings
  // are, which makes 2.
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"0 0 m 1 1 l S 0 0 5 5 re f* 1 2 m 3 4 l b", 3},
      {"S s f F f* B B* b b*", 9},
      {"s* S* F* Sf ff fill /S (S)Tj [(f)]TJ", 2},  // not operators; a word in a string still counts
      {"q\nQ", 0},
      {"", 0},
  };
  for (const auto& [content, want] : cases) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    EXPECT_EQ(count_painting_words(bytes), want) << content;
  }
  // A name counts only if Do comes right after it: /F1 has 12 Tf in between, /Im3 has a string,
  // and Dox is another word. /A/Im4 is two names, of which the second is next to Do. /Im1 is drawn
  // twice and listed once.
  const std::string_view drawing = "/Im1 Do /Im2 Do q /Im1 Do Q /F1 12 Tf Do /Fm0 Do /Im3 (x) Do /A/Im4\nDo /Im5 Dox";
  std::vector<std::string> drawn;
  count_painting_words({reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size()}, &drawn);
  EXPECT_EQ(drawn, (std::vector<std::string>{"/Im1", "/Im2", "/Fm0", "/Im4"})) << "each name just before a Do, once";
}

// Numbers are read to the double strtod reads, whether short (read by a shortcut) or long.
TEST(ContentParser, NumbersReadAsStrtodReadsThem) {
  // The fixed words sit around the limits of a shortcut: 15 and 16 digits, many zeros before or
  // after the point, and a 309-digit number close to the largest double, about 1.797e308, that
  // must still come out finite.
  std::vector<std::string> words{"0",    "-0",    "+7",   ".5",  "-.25", "5.", "0.1", "-3.14159265358979",
                                 "123456789012345", "1234567890123456", "0.000000000000001", "99999999999999.9",
                                 "00000000000000000001.5", "17976931348623157" + std::string(292, '0')};
  // A fixed seed makes the same 3000 words on each run, so a failing word can be met again.
  std::uint64_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    std::string word = (i % 3 == 0) ? "-" : "";
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // One to 18 digits. A double holds integers exactly up to 2^53, which has 16 digits, so the
    // words fall on both sides of that limit.
    const int digits = 1 + static_cast<int>((seed >> 33) % 18);
    // The point may come before the first digit; when it equals digits the loop never reaches it
    // and the word is an integer.
    const int point = static_cast<int>((seed >> 20) % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) word += '.';
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      word += static_cast<char>('0' + (seed >> 40) % 10);
    }
    words.push_back(word);
  }
  for (const std::string& word : words) {
    const std::string content = word + " w";
    std::optional<double> read;
    parse_content({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()},
                  [&](const ContentOperation& operation) {
                    if (!operation.operands.empty()) read = operation.operands[0].number;
                    return true;
                  });
    ASSERT_TRUE(read) << word;
    const double want = std::strtod(word.c_str(), nullptr);
    EXPECT_EQ(*read, want) << word;
    // -0 and 0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(*read), std::signbit(want)) << word;
  }
}

TEST(ContentInterpreter, GraphicsStateOperators) {
  struct Case {
    const char* content;
    std::function<void(const Path&)> check;
  };
  // B both fills and strokes, so one shape lets a case look at either colour, the width or the
  // dash.
  const std::string square = " 0 0 10 10 re B";
  // Operators with unusable operands leave the state as it was: a Q with nothing saved, a cm with
  // five numbers, an LW that is a name, and a D that is not an array and a phase. The w operator
  // differs, since a name given to it sets the width to 0. Negative dash entries are dropped, so
  // [3 -1 2] becomes 3 and 2, or 4 and 8/3 in page units.
  const Case cases[] = {
      {"Q 1 0 0 rg q 0 1 0 rg Q", [](const Path& p) { EXPECT_EQ(fill_of(p), (Color{1, 0, 0, 1})); }},
      {"2 0 0 2 0 cm", [](const Path& p) { EXPECT_NEAR(p.stroke.width, kS, 1e-9); }},
      {"/N w", [](const Path& p) { EXPECT_EQ(p.stroke.width, 0) << "a zero width stays a hairline"; }},
      {"/Wide gs /Name gs", [](const Path& p) { EXPECT_NEAR(p.stroke.width, 4 * kS, 1e-9); }},
      {"1.7 J -1 j", [](const Path& p) {
         // 1.7 is cut to 1, the round cap, not rounded to 2; a negative join falls back to miter.
         EXPECT_EQ(p.stroke.line_cap, LineCap::Round);
         EXPECT_EQ(p.stroke.line_join, LineJoin::Miter);
       }},
      {"3 J 2 j", [](const Path& p) {
         // 3 is past the last cap style and falls back to flat, while 2 is a valid join.
         EXPECT_EQ(p.stroke.line_cap, LineCap::Flat);
         EXPECT_EQ(p.stroke.line_join, LineJoin::Bevel);
       }},
      {"2 -1 0.5 rg 1 0 0 0 K", [](const Path& p) {
         // Components are held to 0..1. Full cyan with no black gives red 1 - 1 = 0 and leaves
         // green and blue at 1.
         EXPECT_EQ(fill_of(p), (Color{1, 0, 0.5f, 1}));
         EXPECT_EQ(p.stroke.color, (Color{0, 1, 1, 1}));
       }},
      {"0 0 0 1 k", [](const Path& p) { EXPECT_EQ(fill_of(p), (Color{0, 0, 0, 1})); }},
      {"[3 -1 2] 0 d", [](const Path& p) { expect_near(p.stroke.dash, {3 * kS, 2 * kS}); }},
      {"[-1] 0 d", [](const Path& p) { EXPECT_TRUE(p.stroke.dash.empty()); }},
      {"[0 0] 0 d", [](const Path& p) { EXPECT_TRUE(p.stroke.dash.empty()) << "a dash of no length is solid"; }},
      {"/Dash gs", [](const Path& p) { expect_near(p.stroke.dash, {4 * kS, 2 * kS}); }},
      {"[1] 0 d /FlatDash gs", [](const Path& p) { expect_near(p.stroke.dash, {kS}); }},
      {"/Alpha gs 1 0 0 rg", [](const Path& p) {
         EXPECT_EQ(p.stroke.color.a, 1.0f) << "an opacity of 2 is used as 1";
         // The fill opacity set by gs is kept apart from the colour, so the later rg does not
         // reset it to 1.
         EXPECT_EQ(fill_of(p), (Color{1, 0, 0, 0.5f}));
       }},
  };
  const std::string resources =
      "/ExtGState << /Wide << /LW 4 >> /Name << /LW /X >> /Dash << /D [[4 2] 1] >> /FlatDash << /D [4 2] >> "
      "/Alpha << /CA 2 /ca 0.5 >> >>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    c.check(only_path(c.content + square, resources));
  }
}

TEST(ContentInterpreter, EachStrokeTakesTheStateItsPaintingFinds) {
  // Strokes one after another with the state changing between some: none keeps the stroke of the one
  // before when its state moved on, nor loses it when the state came back.
  const std::string line = " 0 0 m 1 0 l S";
  const std::string content = "2 w" + line + line + " q 3 w" + line + " Q" + line + " 2 0 0 2 0 0 cm" + line +
                              " 1 0 0 RG" + line + " [1] 0 d" + line + " /Wide gs" + line + " 0 0 5 5 re S";
  const std::vector<Path> all = paths(draw(content, "/ExtGState << /Wide << /LW 4 >> >>").primitives);
  // The width of 3 lives only between q and Q, so 2 returns after it. The matrix then doubles 2 to
  // 4, and the LW of 4 becomes 8. Neither the colour nor the dash change touches the width, which
  // gives three strokes of 4.
  const double widths[] = {2, 2, 3, 2, 4, 4, 4, 8, 8};
  ASSERT_EQ(all.size(), std::size(widths));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(all[i].stroke.width, widths[i] * kS, 1e-9);
    // Strokes 0 to 4 come before RG and stay black; stroke 5 is the first red one.
    EXPECT_EQ(all[i].stroke.color, i < 5 ? (Color{0, 0, 0, 1}) : (Color{1, 0, 0, 1}));
    if (i < 6) EXPECT_TRUE(all[i].stroke.dash.empty());
    // The dash is set from stroke 6 on, and its length of 1 is doubled by the matrix like the
    // width.
    if (i >= 6) expect_near(all[i].stroke.dash, {2 * kS});
  }
}

TEST(ContentInterpreter, LargePagesKeepEveryPrimitiveInOrder) {
  // Enough strokes for the page's list to have its pages mapped ahead; then texts, which the sizing of
  // the list does not count, so that it outgrows its room while they are mapped.
  constexpr int kLines = 140'000;
  std::string content;
  // Line i starts at x = i % 600 and ends at y = i % 700, so the checks below can tell from its
  // coordinates whether a line has kept its place in the list.
  for (int i = 0; i < kLines; ++i) content += std::to_string(i % 600) + " 0 m 0 " + std::to_string(i % 700) + " l S\n";
  const std::string fonts = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
  for (const int texts : {0, 20'000}) {
    SCOPED_TRACE(texts);
    std::string page = content;
    for (int i = 0; i < texts; ++i) page += "BT /F1 1 Tf 0 " + std::to_string(i % 700) + " Td (a) Tj ET\n";
    const std::vector<Primitive> drawn = draw(page, fonts).primitives;
    // Each text adds exactly one primitive, so nothing was lost or doubled when the list grew.
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kLines + texts));
    for (const int i : {0, kLines / 2, kLines - 1}) {
      const Line& line = std::get<Line>(drawn[i]);
      EXPECT_NEAR(line.x1, (i % 600) * kS, 1e-9);
      EXPECT_NEAR(line.y2, kH - (i % 700) * kS, 1e-9);
    }
    if (texts > 0) EXPECT_TRUE(std::holds_alternative<Boxed<Text>>(drawn.back()));
  }
}

TEST(ContentInterpreter, AnOverflowingMatrixIsIgnored) {
  // 400 nines are beyond the largest double, so the number is not finite. The cm holding it is
  // passed over and the scale of 2 set before it stays in force.
  const std::string huge(400, '9');
  EXPECT_NEAR(only_path("2 0 0 2 0 0 cm " + huge + " 0 0 1 0 0 cm 0 0 m 1 0 l S").stroke.width, 2 * kS, 1e-12);
}

// The red is set 5000 levels deep. After as many Q the blue from before the first q must be back,
// even if not each of those levels was stored.
TEST(ContentInterpreter, StateDepthIsCappedAndBalanced) {
  std::string content = "0 0 1 rg ";
  for (int i = 0; i < 5000; ++i) content += "q ";
  content += "1 0 0 rg ";
  for (int i = 0; i < 5000; ++i) content += "Q ";
  EXPECT_EQ(fill_of(only_path(content + "0 0 10 10 re f")), (Color{0, 0, 1, 1}));
}

TEST(ContentInterpreter, PathsAndPainting) {
  const Path line = only_path("0 0 m 10 0 l S");
  ASSERT_EQ(line.commands.size(), 2u);
  EXPECT_EQ(line.commands[0], PathCommand(MoveTo{0, kH}));
  EXPECT_EQ(line.commands[1], PathCommand(LineTo{10 * kS, kH}));
  EXPECT_NEAR(line.stroke.width, kS, 1e-12);
  EXPECT_TRUE(std::holds_alternative<NoPaint>(line.fill));

  // A fill closes the open triangle with a ClosePath of its own, a plain stroke leaves it open.
  // With h already there, b adds no second one: a move, two lines and one close make 4 commands. A
  // path that is only filled has a stroke width of 0.
  const std::string triangle = "0 0 m 10 0 l 10 10 l ";
  EXPECT_TRUE(std::holds_alternative<ClosePath>(only_path(triangle + "f").commands.back()));
  EXPECT_EQ(only_path(triangle + "f").stroke.width, 0);
  EXPECT_FALSE(std::holds_alternative<ClosePath>(only_path(triangle + "S").commands.back()));
  EXPECT_EQ(only_path(triangle + "h b").commands.size(), 4u) << "one Close only";
  EXPECT_EQ(only_path(triangle + "f*").fill_rule, FillRule::EvenOdd);
  EXPECT_EQ(only_path(triangle + "f").fill_rule, FillRule::NonZero);

  // v takes the current point as its first control point. There is none here, so the operand (5,
  // 5) serves as the first control point as well as the second.
  const Path curve = only_path("5 5 20 20 v S");
  EXPECT_EQ(curve.commands[0], PathCommand(CubicTo{5 * kS, kH - 5 * kS, 5 * kS, kH - 5 * kS, 20 * kS, kH - 20 * kS}));

  EXPECT_NEAR(only_path("2 0 0 2 0 0 cm 1 w 0 0 m 1 0 l S").stroke.width, 2 * kS, 1e-12);
  // Stretching by 2 one way and 0.5 the other leaves areas unchanged, and so the width stays 1
  // point; an even scale of 2 doubles it, as in the line above.
  EXPECT_NEAR(only_path("2 0 0 0.5 0 0 cm 1 w 0 0 m 1 0 l S").stroke.width, kS, 1e-12);
  expect_near(only_path("[3 2] 0 d 0 0 m 1 0 l S").stroke.dash, {4, 8.0 / 3});
  EXPECT_EQ(only_path("0 0 m 2 0 0 2 0 0 cm 10 0 l S").commands[0], PathCommand(MoveTo{0, kH}));
  // A cm in the middle of a path applies to the points after it: 10 becomes 20 before the page
  // scale.
  EXPECT_EQ(only_path("0 0 m 2 0 0 2 0 0 cm 10 0 l S").commands[1], PathCommand(LineTo{20 * kS, kH}));

  const std::string huge(400, '9');
  EXPECT_TRUE(paths(draw("0 0 m " + huge + " 0 l S 0 0 m 1 1 l S").primitives).size() == 1)
      << "a path with a non-finite point is dropped";
  // Painting operators without a path draw nothing, not even an empty primitive.
  EXPECT_TRUE(draw("S f n").primitives.empty());
}

// Short paths are copied out of a buffer the next path reuses, long ones handed over whole: either
// way each path holds its own commands, all of them.
TEST(ContentInterpreter, EachPathHoldsItsOwnCommandsWhateverItsLength) {
  std::string long_path = "0 0 m";
  for (int i = 1; i <= 5000; ++i) long_path += " " + std::to_string(i) + " 0 l";
  const std::string triangle = "0 0 m 10 0 l 10 10 l ";
  const std::vector<Path> found =
      paths(draw(triangle + "f " + long_path + " f 0 0 m 1 0 l 1 1 l 0 1 l S " + triangle + "W n 1 1 m 2 2 l 3 1 l S")
                .primitives);
  // Four paths, not five: the triangle before W n only sets a clip. The last stroke then lies in a
  // clip group, which paths() opens.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].commands.size(), 4u);
  // One move, 5000 lines and the close that f adds make 5002, so index 5000 is the last line, to x
  // = 5000.
  ASSERT_EQ(found[1].commands.size(), 5002u);
  EXPECT_EQ(found[1].commands[5000], PathCommand(LineTo{5000 * kS, kH}));
  EXPECT_TRUE(std::holds_alternative<ClosePath>(found[1].commands.back()));
  EXPECT_EQ(found[2].commands.size(), 4u);
  // The clip triangle's commands must not leak into this path: one move and two lines are all it
  // holds.
  ASSERT_EQ(found[3].commands.size(), 3u);
  EXPECT_EQ(found[3].commands[0], PathCommand(MoveTo{kS, kH - kS}));
}

// The primitives with each line replaced by its path, inside clip groups too.
std::vector<Primitive> lines_as_paths(std::vector<Primitive> list) {
  for (Primitive& primitive : list) {
    if (const auto* line = std::get_if<Line>(&primitive)) primitive = Primitive(as_path(*line));
    // Looked up only after the replacement above, since assigning to the primitive ends the life
    // of whatever it held before. The children are moved out and come back converted.
    if (auto* group = std::get_if<ClipGroup>(&primitive)) group->children = lines_as_paths(std::move(group->children));
  }
  return list;
}

// Page SVG with each line element written as the path element of the same segment.
std::string svg_lines_as_paths(const std::string& svg) {
  static const std::regex line(
      R"re(<line x1="([^"]*)" y1="([^"]*)" x2="([^"]*)" y2="([^"]*)"( stroke="[^"]*" stroke-width="[^"]*"))re");
  // The fifth group holds stroke and stroke-width with the space in front of them. Attributes
  // after these are not matched and stay behind fill="none", so the text can be compared exactly
  // with a path element's.
  return std::regex_replace(svg, line, R"re(<path d="M$1,$2 L$3,$4 "$5 fill="none")re");
}

TEST(ContentInterpreter, ALoneStrokedSegmentIsALineEveryOutputDrawsAsItsPath) {
  const std::string resources = "/ExtGState << /Half << /CA 0.5 >> >> /Properties << /P0 10 0 R >>";
  // The states cover what could make the two forms differ: caps, joins and dashes, a zero width,
  // opacity, a matrix that turns and stretches unevenly, and a clip.
  const std::string states[] = {"",
                                "1 J 6 w",
                                "2 J 1 j [6 3] 1 d 2 w",
                                "0 w",
                                "1 0 0 RG /Half gs",
                                "0.8 0.6 -0.6 0.8 50 20 cm 3 0 0 0.5 0 0 cm 1.5 w",
                                "0 0 300 300 re W n 1 J 4 w"};
  // The second segment starts and ends at the same point, so it has no length, but it must still
  // be read as a line.
  const std::string segments[] = {"10 20 m 200 120 l", "40 40 m 40 40 l"};
  for (const std::string& state : states) {
    for (const std::string& segment : segments) {
      SCOPED_TRACE(state + " " + segment);
      const Page page = draw(state + " " + segment + " S", resources);
      ASSERT_EQ(page.primitives.size(), 1u);
      // With the clip state the line sits inside a clip group, otherwise at the top level. The
      // result refers into the page given, so that page must outlive it.
      const auto leaf = [](const Page& drawn) -> const Primitive& {
        const auto* clip = std::get_if<ClipGroup>(&drawn.primitives.at(0));
        return clip ? clip->children.at(0) : drawn.primitives.at(0);
      };
      ASSERT_TRUE(std::holds_alternative<Line>(leaf(page)));
      // Content of a layer is the same line, tagged with its layer.
      const Page layered = draw("/OC /P0 BDC " + state + " " + segment + " S EMC", resources);
      ASSERT_EQ(layered.primitives.size(), 1u);
      ASSERT_TRUE(std::holds_alternative<Line>(leaf(layered)));
      Line kept = std::get<Line>(leaf(layered));
      EXPECT_EQ(kept.layer, "#0");
      // Taking the layer off leaves what must equal the line drawn outside any layer.
      kept.layer.reset();
      EXPECT_EQ(kept, std::get<Line>(leaf(page)));

      // The copy differs from the page in its primitives alone, so any difference in an output
      // below comes from the line form.
      Page with_path = page;
      with_path.primitives = lines_as_paths(page.primitives);
      EXPECT_EQ(page_geom_bin(page, 0.5), page_geom_bin(with_path, 0.5));
      EXPECT_EQ(page_geometry_json(page, 0), page_geometry_json(with_path, 0));
      for (const bool raster : {false, true}) {
        EXPECT_EQ(svg_lines_as_paths(page_to_svg(page, raster)), page_to_svg(with_path, raster));
      }
    }
  }
  // Closing or filling needs more than a segment's two ends can say, so both stay paths.
  EXPECT_TRUE(std::holds_alternative<Path>(draw("0 0 m 10 0 l s").primitives.at(0))) << "closed";
  EXPECT_TRUE(std::holds_alternative<Path>(draw("0 0 m 10 0 l B").primitives.at(0))) << "filled";
  EXPECT_TRUE(draw("0 0 m " + std::string(400, '9') + " 0 l S").primitives.empty()) << "a non-finite end is dropped";
}

TEST(ContentInterpreter, ClipsWrapEachPrimitive) {
  const Page clipped = draw("0 0 100 100 re W n 1 0 0 rg 10 10 20 20 re f 30 30 5 5 re f");
  // One group for each fill, not one around both; the clip rectangle is a move, three lines and a
  // close, which makes 5 commands.
  ASSERT_EQ(clipped.primitives.size(), 2u);
  for (const Primitive& primitive : clipped.primitives) {
    const auto& group = std::get<ClipGroup>(primitive);
    EXPECT_EQ(group.children.size(), 1u);
    EXPECT_EQ(group.matrix, Matrix{});
    ASSERT_TRUE(group.clip);
    EXPECT_EQ(group.clip->size(), 5u);
    EXPECT_EQ(group.clip_rule, FillRule::NonZero);
  }
  const Page even_odd = draw("0 0 100 100 re W* f");
  EXPECT_EQ(std::get<ClipGroup>(even_odd.primitives.at(0)).clip_rule, FillRule::EvenOdd);
  EXPECT_TRUE(std::holds_alternative<Path>(draw("W n 0 0 5 5 re f").primitives.at(0)))
      << "painting without a path cancels the clip request";
  // The clip is part of the state that q saves, so Q removes it and the fill stands bare.
  EXPECT_TRUE(std::holds_alternative<Path>(draw("q 0 0 9 9 re W n Q 0 0 5 5 re f").primitives.at(0)));
}

TEST(ContentInterpreter, MarkedContentRoutesToLayers) {
  const std::string resources =
      "/Properties << /P0 10 0 R /P2 12 0 R /M << /OCGs [99 0 R 11 0 R] >> /R << /OCGs 12 0 R >> /X 5 >>";
  const std::string box = " 0 0 1 1 re f ";
  // An EMC closes the innermost open mark, and /Span marks count too although they change no
  // layer. In M the unknown object 99 is passed over for 11, which is layer 1; R gives its group
  // as a single reference, layer 2; X is a number and names no layer. The two spare EMC near the
  // end have nothing to close and do no harm.
  const Page page = draw("/OC /P0 BDC" + box + "/OC /P2 BDC" + box + "EMC /Span BMC" + box +
                             "EMC /Span <</MCID 1>> BDC" + box + "EMC EMC /OC /M BDC" + box + "EMC /OC /R BDC" +
                             box + "EMC /OC /X BDC" + box + "EMC EMC EMC" + box,
                         resources);
  // In painting order, each tagged with the layers it is drawn in, innermost first.
  EXPECT_EQ(testing::layer_keys(page.primitives),
            (std::vector<std::string>{"#0", "#2 #0", "#0", "#0", "#1", "#2", "", ""}));
  EXPECT_EQ(page.layer_refs, (std::map<std::string, std::string>{{"#0", "L0"}, {"#1", "L1"}, {"#2", "L2"}}));
}

TEST(ContentInterpreter, ContentIsTaggedWithTheLayersAboveItsOwnInTheLayerTree) {
  // Order [L0 [L1 [L2]]]: L2's content hides with L1 and L0 as well.
  PdfFileBuilder builder;
  // The second, labelled entry lists L0 again without changing the tags. L0 is also switched off,
  // yet content under it is still drawn and tagged.
  builder.add("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R] "
              "/D << /Order [5 0 R [6 0 R [7 0 R]] [(label) 5 0 R]] /OFF [5 0 R] >> >> >>");
  builder.add("<< /Type /Pages /Kids [3 0 R] /MediaBox [0 0 612 792] >>");
  builder.add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Properties << /C 7 0 R >> >> >>");
  builder.add_stream("", "/OC /C BDC 0 0 9 9 re f EMC");
  builder.add("<< /Type /OCG /Name (L0) >>");
  builder.add("<< /Type /OCG /Name (L1) >>");
  builder.add("<< /Type /OCG /Name (L2) >>");
  builder.set_trailer("/Root 1 0 R");
  const Page page = testing::read_document(builder.build()).pages.at(0);
  EXPECT_EQ(testing::layer_keys(page.primitives), (std::vector<std::string>{"#2 #1 #0"}));
  // The page marks only L2's content, but the tag names its parents as well, so all three need an
  // entry.
  EXPECT_EQ(page.layer_refs.size(), 3u);
}

TEST(ContentInterpreter, LayerContentKeepsItsPlaceInThePaintingOrder) {
  // A white mask drawn after a layer's content, outside any layer, stays above it.
  const Page page = draw("0 0 1 rg 0 0 9 9 re f /OC /P0 BDC 1 0 0 rg 0 0 9 9 re f EMC 1 g 2 2 5 5 re f",
                         "/Properties << /P0 10 0 R >>");
  EXPECT_EQ(testing::layer_keys(page.primitives), (std::vector<std::string>{"", "#0", ""}));
  const auto drawn = paths(page.primitives);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(std::get<SolidPaint>(drawn[2].fill).color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(page.layer_refs.size(), 1u) << "only the layers the page draws in";
}

TEST(ColorSpaces, OperandColoursByKind) {
  struct Case {
    std::string content;
    Color fill;
  };
  // draw() adds no object 20, so the ICC profile and the tint functions cannot be read and the
  // colours below come from the operands alone.
  const std::string resources =
      "/ColorSpace << /Icc [/ICCBased 20 0 R] /Sep [/Separation /Spot /DeviceCMYK 20 0 R] "
      "/N [/DeviceN [/A /B] /DeviceCMYK 20 0 R] /Lab [/Lab << >>] /Idx [/Indexed /DeviceRGB 1 <000000FFFFFF>] "
      "/Gr /DeviceGray >>";
  const Color pattern_gray{0.7f, 0.7f, 0.7f, 1};
  // With an unknown or unread space the number of operands decides: one is a grey, three are RGB.
  // A tint counts as ink, so 0.25 of /Sep gives 1 - 0.25 = 0.75, and of several tints the
  // strongest rules, 1 - 0.9 = 0.1. An rg with two numbers is ignored. The Lab numbers 50 10 10
  // are each held to 1, which gives white. In the last case CS sets only the stroke space, so sc
  // still reads one number as grey.
  const Case cases[] = {
      {"0.5 g", {0.5f, 0.5f, 0.5f, 1}},
      {"1.5 -2 0.3 rg", {1, 0, 0.3f, 1}},
      {"1 0 0 0 k", {0, 1, 1, 1}},
      {"0.2 g 1 0 rg", {0.2f, 0.2f, 0.2f, 1}},
      {"/DeviceRGB cs 1 0 0 sc", {1, 0, 0, 1}},
      {"/DeviceRGB cs 0.2 sc", {0.2f, 0.2f, 0.2f, 1}},
      {"/DeviceRGB cs sc", {0, 0, 0, 1}},
      {"/DeviceCMYK cs 0 0 0 sc", {0, 0, 0, 1}},
      {"/Icc cs 1 0 0 sc", {1, 0, 0, 1}},
      {"/Icc cs 0.3 scn", {0.3f, 0.3f, 0.3f, 1}},
      {"/Sep cs 1 sc", {0, 0, 0, 1}},
      {"/Sep cs 0.25 sc", {0.75f, 0.75f, 0.75f, 1}},
      {"/N cs 0.2 0.9 sc", {0.1f, 0.1f, 0.1f, 1}},
      {"/Pattern cs /P1 scn", pattern_gray},
      {"/Pattern cs 1 0 0 /P1 scn", {1, 0, 0, 1}},
      {"/Missing cs /P1 scn", pattern_gray},
      {"/Missing cs 0.4 0.4 0.4 sc", {0.4f, 0.4f, 0.4f, 1}},
      {"cs 0.5 sc", {0.5f, 0.5f, 0.5f, 1}},
      {"/Lab cs 50 10 10 sc", {1, 1, 1, 1}},
      {"/Idx cs 0 sc", {0, 0, 0, 1}},
      {"/Idx cs 1 sc", {1, 1, 1, 1}},
      {"/Gr cs 0.5 0.5 0.5 sc", {0.5f, 0.5f, 0.5f, 1}},
      {"/DeviceRGB CS 0.6 sc", {0.6f, 0.6f, 0.6f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const Color fill = fill_of(only_path(c.content + " 0 0 1 1 re f", resources));
    EXPECT_NEAR(fill.r, c.fill.r, 1e-6);
    EXPECT_NEAR(fill.g, c.fill.g, 1e-6);
    EXPECT_NEAR(fill.b, c.fill.b, 1e-6);
    EXPECT_EQ(fill.a, 1.0f);
  }
}

}  // namespace
}  // namespace tavro::pdf_reader

namespace tavro::pdf_reader {
namespace {

TEST(ContentInterpreter, StopsAtItsWorkBudgetKeepingWhatItDrew) {
  // The content is handed over as bytes, so a catalog is all the file needs.
  const auto pdf = testing::load_objects({"<< /Type /Catalog >>"});
  const OptionalContentMap no_layers;
  std::string content;
  for (int i = 0; i < 50; ++i) content += "0 0 1 1 re f ";
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};

  // Each rectangle takes two operations, re and f, so 10 operations leave 5 drawn.
  ContentInterpreter by_operations(*pdf.file, no_layers, 100, {}, {.operations = 10});
  by_operations.interpret_content_stream(bytes, std::nullopt, 0);
  EXPECT_EQ(by_operations.primitives().size(), 5u);
  EXPECT_TRUE(by_operations.budget_exhausted());

  // This limit counts what is drawn, not what is read: the seventh fill is kept and the eighth is
  // not.
  ContentInterpreter by_primitives(*pdf.file, no_layers, 100, {}, {.primitives = 7});
  by_primitives.interpret_content_stream(bytes, std::nullopt, 0);
  EXPECT_EQ(by_primitives.primitives().size(), 7u);

  // With no budget given the default applies, which is wide enough for all 50 rectangles, so
  // nothing is reported as exhausted.
  ContentInterpreter whole(*pdf.file, no_layers, 100, {});
  whole.interpret_content_stream(bytes, std::nullopt, 0);
  EXPECT_EQ(whole.primitives().size(), 50u);
  EXPECT_FALSE(whole.budget_exhausted());
}

}  // namespace
}  // namespace tavro::pdf_reader
