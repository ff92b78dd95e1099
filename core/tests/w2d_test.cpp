/*
 * Builds W2D streams in memory with W2dStreamWriter, decodes them with decode_w2d and compares the
 * resulting Page with what the records should give. The earlier tests hand over a whole byte array
 * and look at framing, drawing state, layers, text and sheet size. The later ones also feed
 * streams through W2dPieces, a declared size with a function that pushes chunks into a sink, and
 * expect the same page and the same ContentBudget charge as from the whole array. measure_w2d is
 * held to the same sheet size and charge while keeping no primitives.
 */
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <numbers>

#include <gtest/gtest.h>

#include "core/dwf/w2d.hpp"
#include "core/model/content_budget.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"

namespace tavro::dwf {
namespace {

using fixtures::W2dLength;
using fixtures::W2dStreamWriter;
namespace type = fixtures::w2d_type;

// A failed decode is recorded as a test failure with its message and gives an empty Page, so the
// caller still runs on to its own checks.
Page decode(const W2dStreamWriter& writer) {
  auto page = decode_w2d(writer.bytes(), "Sheet");
  EXPECT_TRUE(page) << page.error().message();
  return page ? std::move(page).value() : Page{};
}

// Four 32-bit coordinates, 16 bytes: the bare payload of a line record, for tests that choose the
// length form or declare a wrong length themselves.
std::vector<std::uint8_t> line_payload(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  std::vector<std::uint8_t> p;
  for (const auto v : {x1, y1, x2, y2}) W2dStreamWriter::put_i32(p, v);
  return p;
}

// Looks at the top level only: lines inside a layer's Group are not found.
std::vector<Line> lines_of(const std::vector<Primitive>& primitives) {
  std::vector<Line> lines;
  for (const auto& p : primitives) {
    if (const auto* line = std::get_if<Line>(&p)) lines.push_back(*line);
  }
  return lines;
}

TEST(W2dDecoder, TooShortStreamFailsAndAnEndRecordGivesTheEmptySheet) {
  // Seven bytes is one short of the smallest stream accepted. The eight-byte one below passes
  // because its first byte, 255, is an end record, and the bytes after it are not read.
  const std::vector<std::uint8_t> seven(7, 0);
  const auto short_stream = decode_w2d(seven, "x");
  ASSERT_FALSE(short_stream);
  EXPECT_EQ(short_stream.error().message(), "Formato inválido: Stream W2D demasiado curto");

  const std::vector<std::uint8_t> eight = {255, 1, 2, 3, 4, 5, 6, 7};
  const auto empty = decode_w2d(eight, "Plan");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "Plan");
  EXPECT_TRUE(empty->primitives.empty());
  EXPECT_TRUE(empty->layers.empty());
  // With no geometry to measure, the sheet takes this default size instead of an extent.
  EXPECT_EQ(empty->width, 841);
  EXPECT_EQ(empty->height, 594);
  EXPECT_EQ(empty->plot_scale, 1);
  EXPECT_EQ(empty->paper_unit, PaperUnit::Inch);
}

TEST(W2dDecoder, HeaderThenLineGivesBlackSolidLineAndTheExtentAsSize) {
  const Page page = decode(W2dStreamWriter().header("06.00").line(0, 0, 100, 50).end());
  ASSERT_EQ(page.primitives.size(), 1u);
  const auto& line = std::get<Line>(page.primitives[0]);
  // No colour, weight or dash record came first, so this stroke is the state the decoder starts
  // with.
  EXPECT_EQ(line, (Line{StrokeStyle{{}, Color{0, 0, 0, 1}, 1.0, LineCap::Flat, LineJoin::Miter}, 0, 0, 100, 50}));
  EXPECT_EQ(page.width, 100);
  EXPECT_EQ(page.height, 50);

  // An extent of zero is raised to 1, so the sheet has an area even for a single point. This
  // stream also has neither header nor end record, and decodes all the same.
  const Page point = decode(W2dStreamWriter().line(10, 10, 10, 10));
  EXPECT_EQ(point.width, 1);
  EXPECT_EQ(point.height, 1);

  // Coordinates are neither moved nor flipped: a line far from the origin keeps its numbers.
  const Page far = decode(W2dStreamWriter().line(-500, 1000, -400, 1200));
  EXPECT_EQ(std::get<Line>(far.primitives[0]).x1, -500);
  EXPECT_EQ(far.width, 100);
  EXPECT_EQ(far.height, 200);
}

TEST(W2dDecoder, RecordFramingByLengthForm) {
  const auto line = line_payload(1, 2, 3, 4);
  const auto nested = W2dStreamWriter().line(1, 2, 3, 4).bytes();  // a whole line record, as bytes
  // 300 bytes do not fit a one-byte length, so this payload needs a longer form.
  std::vector<std::uint8_t> long_junk(300, 0x07);
  struct Case {
    const char* name;
    W2dStreamWriter stream;
    std::size_t lines;
  };
  // The last argument of record, where given, is the length declared in place of the payload's
  // real one. A line takes 16 bytes whatever is declared: with 4 declared the next record still
  // starts after byte 16, and with the nested record declared as part of the payload, that part is
  // skipped, giving 2 lines and not 3. A length of 200 that runs past the end is not skipped, so
  // the nested line inside is decoded.
  const std::vector<Case> cases = {
      {"one-byte length", W2dStreamWriter().record(type::kLine, line, W2dLength::OneByte).end(), 1},
      {"255 then a two-byte length", W2dStreamWriter().record(type::kLine, line, W2dLength::TwoBytes).end(), 1},
      {"255, 65535, then a four-byte length",
       W2dStreamWriter().record(type::kLine, line, W2dLength::FourBytes).end(), 1},
      {"unknown type skipped with its payload", W2dStreamWriter().record(50, {9, 9, 9}).line(1, 2, 3, 4).end(), 1},
      {"unknown type with a two-byte length",
       W2dStreamWriter().record(50, long_junk, W2dLength::TwoBytes).line(1, 2, 3, 4).end(), 1},
      {"unknown type whose length runs past the end: its payload is read as records",
       W2dStreamWriter().record(50, nested, W2dLength::OneByte, 200), 1},
      {"declared length shorter than the payload read: the next record follows what was read",
       W2dStreamWriter().record(type::kLine, line, W2dLength::OneByte, 4).line(1, 2, 3, 4).end(), 2},
      {"declared length longer than the payload read: the rest is skipped",
       W2dStreamWriter()
           .record(type::kLine, [&] { auto p = line; p.insert(p.end(), nested.begin(), nested.end()); return p; }(),
                   W2dLength::OneByte)
           .line(1, 2, 3, 4)
           .end(),
       2},
      {"a line cut off by the end of the stream adds nothing",
       W2dStreamWriter().line(1, 2, 3, 4).record(type::kLine, {1, 0, 0, 0, 2, 0}, W2dLength::OneByte, 16), 1},
      {"records stop at an end record", W2dStreamWriter().line(1, 2, 3, 4).end().line(1, 2, 3, 4), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = decode(c.stream);
    const auto lines = lines_of(page.primitives);
    ASSERT_EQ(lines.size(), c.lines);
    // The lines in these streams share the same coordinates, so a decoder that lost its place by a
    // few bytes would show wrong numbers even when the count matched.
    for (const auto& l : lines) EXPECT_EQ((std::array{l.x1, l.y1, l.x2, l.y2}), (std::array{1.0, 2.0, 3.0, 4.0}));
  }
}

TEST(W2dDecoder, ColourRecordAlwaysTakesFourBytes) {
  // The declared length is 3, yet the fourth byte belongs to the colour: 51 / 255 = 0.2 is blue
  // and 102 / 255 = 0.4 is alpha. If it were left over, 102 would be taken for the type of the
  // next record.
  const Page page = decode(W2dStreamWriter()
                               .record(type::kColor, {255, 0, 51, 102}, W2dLength::OneByte, 3)
                               .line(1, 2, 3, 4)
                               .end());
  ASSERT_EQ(page.primitives.size(), 1u);
  EXPECT_EQ(std::get<Line>(page.primitives[0]).stroke.color, (Color{1, 0, 0.2f, 0.4f}));
}

TEST(W2dDecoder, LineWeightAndDashPatternApplyToLaterStrokes) {
  const Page page = decode(W2dStreamWriter().line_weight(0).dash(3).line(0, 0, 1, 1).line_weight(7).dash(5).circle(0, 0, 5).end());
  ASSERT_EQ(page.primitives.size(), 2u);
  const auto& line = std::get<Line>(page.primitives[0]);
  // A weight of 0 becomes 0.1, so the stroke keeps some width; the 7 further down passes through
  // unchanged.
  EXPECT_DOUBLE_EQ(line.stroke.width, 0.1);
  EXPECT_EQ(line.stroke.dash, (std::vector<double>{6, 3, 1, 3}));
  const auto& circle = std::get<Ellipse>(page.primitives[1]);
  EXPECT_EQ(circle.stroke.width, 7);
  EXPECT_TRUE(circle.stroke.dash.empty());

  // Kinds 1 to 4 have their own patterns, while 0 and 5 both give a solid line.
  const std::pair<std::uint16_t, std::vector<double>> kinds[] = {
      {0, {}}, {1, {6, 3}}, {2, {1, 3}}, {3, {6, 3, 1, 3}}, {4, {6, 3, 1, 3, 1, 3}}, {5, {}}};
  for (const auto& [kind, dash] : kinds) {
    const Page dashed = decode(W2dStreamWriter().dash(kind).line(0, 0, 1, 1).end());
    EXPECT_EQ(std::get<Line>(dashed.primitives[0]).stroke.dash, dash) << kind;
  }
}

TEST(W2dDecoder, HiddenGeometryIsNotAddedNorMeasuredButStateStillChanges) {
  const Page page = decode(W2dStreamWriter()
                               .visibility(false)
                               .line(-1000, -1000, 1000, 1000)
                               .color(255, 0, 0)
                               .visibility(true)
                               .line(10, 10, 20, 30)
                               .end());
  ASSERT_EQ(page.primitives.size(), 1u);
  const auto& line = std::get<Line>(page.primitives[0]);
  EXPECT_EQ(line.x1, 10);
  EXPECT_EQ(line.stroke.color, (Color{1, 0, 0, 1}));
  // Only the visible line counts: 20 - 10 = 10 wide and 30 - 10 = 20 high. The hidden one would
  // have made both 2000.
  EXPECT_EQ(page.width, 10);
  EXPECT_EQ(page.height, 20);
}

// A layer's content stays in stream order, in one group per run of the layer; an empty name returns
// to the sheet.
TEST(W2dDecoder, LayerRecordsGroupPrimitivesAndAnEmptyNameReturnsToTheSheet) {
  const Page page = decode(W2dStreamWriter()
                               .layer("A")
                               .line(0, 0, 1, 1)
                               .layer("")
                               .circle(0, 0, 2)
                               .layer("B")
                               .layer("A")
                               .ellipse(0, 0, 3, 4)
                               .end());
  // Layers are listed once, in order of first appearance. The empty name has an entry as well, and
  // so does B, although B drew nothing and therefore has no group among the primitives.
  ASSERT_EQ(page.layers.size(), 3u);
  EXPECT_EQ(page.layers[0].name, "A");
  EXPECT_EQ(page.layers[1].name, "");
  EXPECT_EQ(page.layers[2].name, "B");
  for (const auto& layer : page.layers) {
    EXPECT_TRUE(layer.visible);
    EXPECT_FALSE(layer.color);
  }
  ASSERT_EQ(page.primitives.size(), 3u);
  const auto& first_run = std::get<Group>(page.primitives[0]);
  const auto& second_run = std::get<Group>(page.primitives[2]);
  // A group holds a reference, not the name; layer_refs turns it into the name. Both runs of A
  // carry the same reference although they are separate groups.
  ASSERT_TRUE(first_run.layer);
  EXPECT_EQ(page.layer_refs.at(*first_run.layer), "A");
  EXPECT_EQ(second_run.layer, first_run.layer);
  ASSERT_EQ(first_run.children.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Line>(first_run.children[0]));
  EXPECT_TRUE(std::holds_alternative<Ellipse>(page.primitives[1]));
  ASSERT_EQ(second_run.children.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Ellipse>(second_run.children[0]));
}

TEST(W2dDecoder, PointListsCurvesAndTheirExtents) {
  const Page page = decode(W2dStreamWriter()
                               .polyline({{-50, -50}})
                               .polyline({{0, 0}, {10, 0}, {10, 10}})
                               .polygon({{0, 0}, {5, 5}, {0, 5}})
                               .arc(100, 100, 10, 0, 5898240)
                               .ellipse(0, 0, 20, 5)
                               .end());
  // Five records give four primitives: a polyline of one point draws nothing, though its point
  // still widens the extent.
  ASSERT_EQ(page.primitives.size(), 4u);
  EXPECT_EQ(std::get<Polyline>(page.primitives[0]).points.size(), 3u);
  EXPECT_FALSE(std::get<Polyline>(page.primitives[0]).closed);
  EXPECT_TRUE(std::holds_alternative<NoPaint>(std::get<Polygon>(page.primitives[1]).fill));
  const auto& arc = std::get<Arc>(page.primitives[2]);
  EXPECT_EQ(arc.start_angle, 0);
  // Angles arrive in degrees times 65536: 5898240 / 65536 = 90 degrees, which is pi / 2.
  EXPECT_DOUBLE_EQ(arc.sweep_angle, std::numbers::pi / 2);
  EXPECT_EQ(arc.rx, 10);
  EXPECT_EQ(std::get<Ellipse>(page.primitives[3]), (Ellipse{arc.stroke, NoPaint{}, 0, 0, 20, 5}));
  // The single polyline point (-50, -50) and the arc's whole circle (to 110, 110) bound the sheet.
  EXPECT_EQ(page.width, 160);
  EXPECT_EQ(page.height, 160);
}

TEST(W2dDecoder, TextRecords) {
  const std::vector<std::uint8_t> hello = {'H', 'e', 'l', 'l', 'o'};
  // Six bytes, an even count, so they are read as UTF-16 and the closing NUL is dropped, leaving
  // AB. The five bytes of hello are an odd count and are read as UTF-8.
  const std::vector<std::uint8_t> ab_nul = {'A', 0, 'B', 0, 0, 0};
  const Page page = decode(W2dStreamWriter()
                               .color(0, 0, 255)
                               .text_bytes(5, 6, 40, 5898240, hello)
                               .text_bytes(0, 0, 12, 0, ab_nul)
                               .text(1, 1, 10, 0, "Sala ç")
                               .record(type::kText, [] {
                                 std::vector<std::uint8_t> p;
                                 // Four 32-bit fields and the 16-bit byte count make 4 * 4 + 2 =
                                 // 18 bytes before the text. The record declares 10, less than
                                 // that fixed part.
                                 for (int k = 0; k < 4; ++k) W2dStreamWriter::put_i32(p, 0);
                                 W2dStreamWriter::put_u16(p, 4);
                                 p.insert(p.end(), {'a', 0, 'b', 0});
                                 return p;
                               }(), W2dLength::OneByte, 10)
                               .end());
  ASSERT_EQ(page.primitives.size(), 4u);
  const auto& first = get_unboxed<Text>(page.primitives[0]);
  EXPECT_EQ(first.text, "Hello");
  EXPECT_EQ(first.font_family, "Helvetica");
  EXPECT_EQ(first.x, 5);
  EXPECT_EQ(first.y, 6);
  EXPECT_EQ(first.font_size, 40);
  EXPECT_DOUBLE_EQ(first.rotation, std::numbers::pi / 2);
  EXPECT_EQ(first.fill, (Color{0, 0, 1, 1}));
  EXPECT_FALSE(first.layer);
  EXPECT_TRUE(first.font_uri.empty());
  EXPECT_EQ(get_unboxed<Text>(page.primitives[1]).text, "AB");
  EXPECT_EQ(get_unboxed<Text>(page.primitives[2]).text, "Sala ç");
  // A declared length under 18 takes no text bytes.
  EXPECT_EQ(get_unboxed<Text>(page.primitives[3]).text, "");

  // Text bytes cut off by the end of the stream leave the text empty, of an odd or even count.
  for (const std::uint16_t count : {5, 6}) {
    std::vector<std::uint8_t> payload;
    for (int k = 0; k < 4; ++k) W2dStreamWriter::put_i32(payload, 1);
    W2dStreamWriter::put_u16(payload, count);
    // Three bytes are there where the count promises 5 or 6. The whole text is dropped rather than
    // the part that arrived, while the record still gives a Text primitive.
    payload.insert(payload.end(), {'a', 0, 'b'});
    const Page cut = decode(W2dStreamWriter().line(0, 0, 1, 1).record(type::kText, payload, W2dLength::OneByte, 40));
    ASSERT_EQ(cut.primitives.size(), 2u) << count;
    EXPECT_EQ(get_unboxed<Text>(cut.primitives[1]).text, "") << count;
  }
}

TEST(W2dDecoder, StringsAreUtf16ForEvenCountsAndUtf8Otherwise) {
  const std::vector<std::uint8_t> utf16 = {'O', 0, 'K', 0};
  const std::vector<std::uint8_t> odd = {'a', 'b', 0xFF};
  const std::vector<std::uint8_t> lone_surrogate = {0x00, 0xD8};
  EXPECT_EQ(read_w2d_string(utf16), "OK");
  // The count is odd, so this is UTF-8, where the stray 0xFF becomes U+FFFD. The two bytes 00 D8
  // below are the UTF-16 unit D800, a high surrogate with no partner, and are replaced the same
  // way.
  EXPECT_EQ(read_w2d_string(odd), "ab\xEF\xBF\xBD");
  EXPECT_EQ(read_w2d_string(lone_surrogate), "\xEF\xBF\xBD");
  EXPECT_EQ(read_w2d_string(std::vector<std::uint8_t>(4, 0)), "");
}

TEST(W2dDecoder, DecodingEndsAtThePrimitiveTheBudgetRefusesKeepingTheRest) {
  W2dStreamWriter writer;
  writer.header().layer("A");
  for (int n = 0; n < 100; ++n) writer.line(0, 0, n, n);
  ContentBudget whole;
  ASSERT_EQ(fixtures::layer_content(*decode_w2d(writer.bytes(), "x", whole), "A").size(), 100u);
  EXPECT_FALSE(whole.exhausted());

  // The limit comes from a full run, so the test does not depend on what one primitive costs. A
  // quarter of the charge should keep about 25 of the 100 lines; the bounds of 21 to 25 leave room
  // for charges other than the lines.
  ContentBudget small(whole.used() / 4);
  const auto cut = decode_w2d(writer.bytes(), "x", small);
  // Running out of budget is not an error: the decode succeeds and the page holds what fitted.
  ASSERT_TRUE(cut);
  EXPECT_TRUE(small.exhausted());
  ASSERT_EQ(cut->layers.size(), 1u);
  const auto kept = fixtures::layer_content(*cut, "A");
  EXPECT_GT(kept.size(), 20u);
  EXPECT_LT(kept.size(), 26u);
  EXPECT_EQ(kept[3], fixtures::layer_content(*decode_w2d(writer.bytes(), "x"), "A")[3]);
}

// A run long enough to be sized for the rest of the stream keeps every line in order and gives back
// the room it did not use, whether it ends at another layer or at the end of the stream.
TEST(W2dDecoder, ALongLayerRunKeepsItsLinesAndNoSpareRoom) {
  constexpr int kLines = 20'000;
  W2dStreamWriter writer;
  writer.header().layer("A");
  for (int n = 0; n < kLines; ++n) writer.line(n, 0, n, 1);
  writer.layer("B");
  for (int n = 0; n < kLines; ++n) writer.line(0, n, 1, n);
  // These records add no primitive, so the second run ends with the stream and not with its own
  // last line.
  writer.color(1, 2, 3).color(4, 5, 6).end();
  const Page page = decode(writer);
  ASSERT_EQ(page.primitives.size(), 2u);
  for (std::size_t run = 0; run < 2; ++run) {
    const auto& lines = std::get<Group>(page.primitives[run]).children;
    ASSERT_EQ(lines.size(), std::size_t{kLines});
    EXPECT_LE(lines.capacity(), 2 * lines.size());
    // The first and last line and the two on either side of 4096. Run 0 counts along x and run 1
    // along y, hence the choice of coordinate below.
    for (int n : {0, 4095, 4096, kLines - 1}) {
      const auto& line = std::get<Line>(lines[static_cast<std::size_t>(n)]);
      EXPECT_EQ(run == 0 ? line.x1 : line.y1, n);
    }
  }
}

// Records of a synthetic drawing, without its end record, so that more can follow.
std::vector<std::uint8_t> drawing_records(std::size_t count) {
  auto bytes = fixtures::synthetic_w2d_stream(count, 3);
  // The end record is the single last byte, so removing one byte is enough to let more records
  // follow.
  bytes.pop_back();
  return bytes;
}

// The stream handed over in pieces of piece_bytes, then the read failing when fail_after is given.
W2dPieces in_pieces(const std::vector<std::uint8_t>& stream, std::size_t piece_bytes,
                    std::optional<std::size_t> fail_after = {}) {
  // The lambda refers to the caller's stream, which must outlive the returned object. Ten bytes in
  // pieces of 4 arrive as 4, 4 and 2. With fail_after, the bytes before that offset are delivered
  // first and the declared size stays that of the whole stream; 0 fails before the first piece.
  // piece_bytes must be above zero for the loop to advance.
  return {stream.size(), [&stream, piece_bytes, fail_after](const ZipChunkSink& sink) -> Result<Unit, CoreError> {
            const std::size_t end = fail_after.value_or(stream.size());
            for (std::size_t at = 0; at < end; at += piece_bytes)
              sink(std::span(stream).subspan(at, std::min(piece_bytes, end - at)));
            if (fail_after) return fail(CoreError::io("CRC errado"));
            return Unit{};
          }};
}

TEST(W2dDecoder, AStreamReadInPiecesDecodesAndMeasuresAsWhole) {
  // This polyline and the 300000-byte skipped run exceed the largest piece of 65536 bytes, so one
  // record has to continue over several pieces.
  std::vector<std::pair<std::int32_t, std::int32_t>> zigzag;
  for (std::int32_t k = 0; k < 65535; ++k) zigzag.emplace_back(k, k % 2);
  const auto nested = drawing_records(40000);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
  };
  // The header of a drawing is 12 bytes long: copying from offset 12 leaves it out, and from
  // offset 11 keeps just its closing parenthesis, which then ends the header opened by hand 100001
  // bytes earlier.
  const std::vector<Case> cases = {
      {"records far longer than a piece, a skipped run and a length past the end",
       W2dStreamWriter()
           .raw(drawing_records(60000))
           .polyline(zigzag)
           .record(50, std::vector<std::uint8_t>(300000, type::kLine), W2dLength::FourBytes)
           .raw(drawing_records(60000))
           .record(50, {}, W2dLength::FourBytes, 0xFFFFFF00u)
           .raw(nested)
           .end()
           .bytes()},
      {"no header: the records start at the first byte",
       W2dStreamWriter().line(1, 2, 3, 4).raw(std::vector(nested.begin() + 12, nested.end())).bytes()},
      {"a header after many pieces of other bytes",
       W2dStreamWriter().raw(std::vector<std::uint8_t>(100001, 'y')).raw(nested).bytes()},
      {"a header closed many pieces later",
       W2dStreamWriter()
           .raw({'(', 'D', 'W', 'F', ' ', 'V'})
           .raw(std::vector<std::uint8_t>(100001, 'z'))
           .raw(std::vector(nested.begin() + 11, nested.end()))
           .bytes()},
      {"an end record before the last piece", W2dStreamWriter().raw(nested).end().raw(nested).bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContentBudget whole_budget;
    const auto whole = decode_w2d(c.stream, "x", whole_budget);
    ASSERT_TRUE(whole);
    EXPECT_GT(whole->primitives.size(), 10u);
    ContentBudget measure_budget;
    const auto measured = measure_w2d(in_pieces(c.stream, c.stream.size()), "x", measure_budget);
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->width, whole->width);
    EXPECT_EQ(measured->height, whole->height);
    EXPECT_TRUE(measured->primitives.empty());
    // Measuring keeps no primitives but charges what decoding charges, so the two can be compared
    // under the same budget.
    EXPECT_EQ(measure_budget.used(), whole_budget.used());
    // One byte splits each multi-byte field, 4093 puts the cuts at uneven places inside records,
    // and 65536 is a large, round piece.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4093}, std::size_t{65536}}) {
      SCOPED_TRACE(piece);
      ContentBudget budget;
      const auto read = decode_w2d(in_pieces(c.stream, piece), "x", budget);
      ASSERT_TRUE(read);
      EXPECT_TRUE(*read == *whole);
      EXPECT_EQ(budget.used(), whole_budget.used());
      ContentBudget measuring;
      const auto measured_in_pieces = measure_w2d(in_pieces(c.stream, piece), "x", measuring);
      ASSERT_TRUE(measured_in_pieces);
      EXPECT_TRUE(*measured_in_pieces == *measured);
      EXPECT_EQ(measuring.used(), measure_budget.used());
    }
  }
  // 1 MiB is too little for the first case, so both decodes are cut, and they must stop at the
  // same primitive however the bytes arrive.
  ContentBudget small(1 << 20);
  const auto cut = decode_w2d(cases[0].stream, "x", small);
  ContentBudget small_in_pieces(1 << 20);
  const auto cut_in_pieces = decode_w2d(in_pieces(cases[0].stream, 4093), "x", small_in_pieces);
  ASSERT_TRUE(cut && cut_in_pieces);
  EXPECT_TRUE(*cut_in_pieces == *cut);
  EXPECT_TRUE(small_in_pieces.truncated());
}

// An archive entry may declare any size: the primitive list made ready for it stays within the sheet
// part of the budget, however large the declared stream (the room in use is sampled while it is read).
TEST(W2dDecoder, ADeclaredStreamSizeSizesThePrimitiveListOnlyWithinTheSheetBudget) {
  const auto stream = W2dStreamWriter().line(1, 2, 3, 4).end().bytes();
  std::size_t mapped_while_reading = 0;
  const W2dPieces declared_huge{std::uint64_t{1} << 40, [&](const ZipChunkSink& sink) -> Result<Unit, CoreError> {
                                  // hblkhd counts the bytes malloc holds in mapped regions, where
                                  // glibc puts large blocks. It is sampled before the first piece
                                  // is handed over, when room made ready from the declared size of
                                  // 1 TiB would already be taken.
                                  mapped_while_reading = mallinfo2().hblkhd;
                                  sink(stream);
                                  return Unit{};
                                }};
  const std::size_t mapped_before = mallinfo2().hblkhd;
  // 1 MiB in all, with 128 KiB of it for the sheet. The check below allows less than 1 MiB of
  // growth, far under what the declared size would suggest.
  ContentBudget budget(std::uint64_t{1} << 20, std::uint64_t{128} << 10);
  const auto read = decode_w2d(declared_huge, "x", budget);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->primitives.size(), 1u);
  EXPECT_LT(mapped_while_reading, mapped_before + (std::size_t{1} << 20));
}

TEST(W2dDecoder, AReadFailingAfterSomePiecesIsTheResultAndChargesNothing) {
  const auto stream = drawing_records(60000);
  ContentBudget budget;
  // An earlier charge that must survive: the failed read gives back its own charges and no more,
  // so the total returns to 100 and not to 0.
  ASSERT_TRUE(budget.charge(100));
  // The failure comes 10 bytes before the end, when nearly the whole drawing has been handed over.
  // The measuring call below fails before its first piece, the other extreme.
  const auto read = decode_w2d(in_pieces(stream, 4096, stream.size() - 10), "x", budget);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), CoreError::io("CRC errado").message());
  EXPECT_EQ(budget.used(), 100u);
  EXPECT_FALSE(measure_w2d(in_pieces(stream, 4096, 0), "x", budget));
  EXPECT_EQ(budget.used(), 100u);
}

}  // namespace
}  // namespace tavro::dwf
