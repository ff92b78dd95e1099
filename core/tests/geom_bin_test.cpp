/*
 * Checks geomBin byte by byte against hand-computed offsets, then by decoding what the encoder
 * wrote and comparing it with the same geometry rounded to 32 bits. A second group compares bytes
 * between routes to the same output: streamed against built from the whole list, one thread
 * against several, small parts against large, and lines against two-point polylines. The helpers
 * sheets_of_every_kind and lines_and_their_polylines supply the sheets for those comparisons. The
 * last part ties the encoder to a JSON fixture in the source tree, which an environment variable
 * lets the test rewrite.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "core/geometry/geom_bin.hpp"
#include "core/geometry/geometry_json.hpp"
#include "core/support/hex_text.hpp"
#include "core/support/replace_file.hpp"
#include "geom_bin_decoder.hpp"
#include "tools/fixtures/cross_output_pages.hpp"
#include "tools/fixtures/geom_bin_sample.hpp"
#include "tools/fixtures/geometry_sheets.hpp"

namespace tavro {
namespace {

using testing::decode_geom_bin;
using testing::rounded_to_geom_bin_precision;

// Copies the value out with memcpy because fields are packed and offsets such as 5 are not aligned
// for a double. It reads in the host's byte order and checks no bounds, so offset plus sizeof(T)
// must lie within bytes.
template <typename T>
T read_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The 29 bytes are 4 of magic, 1 of version, two doubles of 8 and two counts of 4. The later tests
// start their walk over the records at this offset.
TEST(GeomBin, EmptyPageIsTheTwentyNineByteHeader) {
  PageGeometry geometry;
  geometry.width = 210;
  geometry.height = 297.5;
  const auto bytes = encode_geom_bin(geometry);
  ASSERT_EQ(bytes.size(), 29u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "T2DG");
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(read_at<double>(bytes, 5), 210);
  EXPECT_EQ(read_at<double>(bytes, 13), 297.5);
  EXPECT_EQ(read_at<std::uint32_t>(bytes, 21), 0u);
  EXPECT_EQ(read_at<std::uint32_t>(bytes, 25), 0u);
}

// Pins the layout of a shape record by stepping through it with offsets summed by hand. A field
// that is added, dropped or resized shifts all that follows and shows up here even if encoder and
// decoder agree with each other.
TEST(GeomBin, ShapeFlagsSayWhichFieldsFollow) {
  GeomShape filled;
  filled.sp = {{{1, 2}}};
  filled.fill = "#00FF00";
  filled.bbox = {1, 2, 1, 2};
  GeomShape dashed;
  dashed.sp = {{{0, 0}, {4, 0}}};
  dashed.stroke = "#000000";
  dashed.sw = 0.5;
  dashed.dash = {1, 2, 3};
  PageGeometry geometry;
  geometry.prims = {filled, dashed};
  const auto bytes = encode_geom_bin(geometry);

  // Header 29, then tag and flags of the first record.
  std::size_t at = 29;
  EXPECT_EQ(bytes[at], 0);
  // Only the fill bit is set, so the colour comes right after the two leading bytes: its length at
  // +2 and its seven characters from +6 to +13.
  EXPECT_EQ(bytes[at + 1], 1);
  EXPECT_EQ(read_at<std::uint32_t>(bytes, at + 2), 7u);
  EXPECT_EQ(std::string(bytes.begin() + at + 6, bytes.begin() + at + 13), "#00FF00");
  // Tag and flags 2, colour length 4, colour 7, box 16, contour count 4, point count 4, one point
  // 8: 45 bytes, which puts the second record at 74.
  at += 2 + 4 + 7 + 16 + 4 + 4 + 8;
  EXPECT_EQ(bytes[at], 0);
  // 6 is stroke (2) plus dash (4). The stroke colour ends at +13, where the width follows as a
  // float, and then the dash count in 16 bits at +17.
  EXPECT_EQ(bytes[at + 1], 6);
  EXPECT_EQ(read_at<std::uint32_t>(bytes, at + 2), 7u);
  EXPECT_EQ(read_at<float>(bytes, at + 13), 0.5f);
  EXPECT_EQ(read_at<std::uint16_t>(bytes, at + 17), 3u);
  // This record adds 4 for the width, 2 for the dash count and 12 for three dashes, 71 bytes in
  // all. 74 + 71 = 145 must be the end of the buffer, so nothing trails the last record.
  at += 2 + 4 + 7 + 4 + 2 + 12 + 16 + 4 + 4 + 16;
  EXPECT_EQ(at, bytes.size());

  const auto decoded = decode_geom_bin(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, rounded_to_geom_bin_precision(geometry));
}

// Encodes the same ring twice with only even_odd changed. Byte 30 is the flags byte of the first
// record, one past its tag at 29, and goes from 1 to 9; a difference at another index would mean
// the fill rule leaks into other fields.
TEST(GeomBin, EvenOddFillSetsBitThreeAndNothingElseChanges) {
  GeomShape ring;
  ring.sp = {{{0, 0}, {4, 0}, {4, 4}}, {{1, 1}, {2, 1}, {2, 2}}};
  ring.fill = "#0000FF";
  PageGeometry geometry;
  geometry.prims = {ring};
  const auto non_zero = encode_geom_bin(geometry);
  std::get<GeomShape>(geometry.prims[0]).even_odd = true;
  const auto even_odd = encode_geom_bin(geometry);
  ASSERT_EQ(even_odd.size(), non_zero.size());
  EXPECT_EQ(non_zero[30], 1);
  EXPECT_EQ(even_odd[30], 1 | 8);
  for (std::size_t i = 0; i < even_odd.size(); ++i)
    if (i != 30) EXPECT_EQ(even_odd[i], non_zero[i]) << i;
  const auto decoded = decode_geom_bin(even_odd);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_TRUE(std::get<GeomShape>(decoded->prims[0]).even_odd);
}

// Page size and image matrix must come back exactly, while text positions and boxes come back as
// the nearest float. The test fails if a field moves from one group to the other.
TEST(GeomBin, CoordinatesAreThirtyTwoBitWhileImageMatricesKeepSixtyFour) {
  // Floats near 0.1 lie about 7e-9 apart, so the extra 1e-12 survives in a double and is lost in a
  // float. That makes the two widths distinguishable below.
  const double precise = 0.1 + 1e-12;
  GeomText text{precise, 1e40, "t", precise, "#000000", "Arial", precise};
  GeomImage image{std::make_shared<const std::string>("data:image/png;base64,AA=="),
                  {precise, 0, 0, precise, 1234567.123456789, -precise},
                  {precise, precise, precise, precise}};
  PageGeometry geometry;
  geometry.width = precise;
  geometry.prims = {text, image};
  const auto decoded = decode_geom_bin(encode_geom_bin(geometry));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, precise);
  const auto& t = std::get<GeomText>(decoded->prims[0]);
  EXPECT_EQ(t.x, double(float(precise)));
  EXPECT_NE(t.x, precise);
  EXPECT_TRUE(std::isinf(t.y)) << "out of float range rounds to infinity";
  const auto& i = std::get<GeomImage>(decoded->prims[1]);
  EXPECT_EQ(i.m, image.m);
  EXPECT_EQ(i.bbox[0], double(float(precise)));
}

// The largest float is 2^128 - 2^104, and the next step up would be 2^128. Values less than half a
// step above the largest round back to it; from the halfway point on they become infinite.
TEST(GeomBin, FloatRoundingAtTheEdgesOfTheRange) {
  const double max = std::numeric_limits<float>::max();
  EXPECT_EQ(geom_bin_f32(max), std::numeric_limits<float>::max());
  // 2^102 is a quarter of the 2^104 step, so this still rounds down.
  EXPECT_EQ(geom_bin_f32(max + 0x1p102), std::numeric_limits<float>::max()) << "rounds down to the largest";
  // Exactly halfway between the largest float and 2^128. Ties go to the even neighbour, which here
  // is infinity.
  EXPECT_TRUE(std::isinf(geom_bin_f32(0x1p128 - 0x1p103)));
  EXPECT_EQ(geom_bin_f32(-1e300), -INFINITY);
  EXPECT_TRUE(std::isnan(geom_bin_f32(std::nan(""))));
  EXPECT_EQ(geom_bin_f32(0.1), 0.1f);
}

// The count written and the number of values written must both be cut to kGeomBinMaxDash. If they
// disagreed, the reader would start the next record at the wrong byte, which is why a text follows
// the shape.
TEST(GeomBin, OverlongDashListKeepsItsFirstValuesAndTheBufferInStep) {
  GeomShape dashed;
  dashed.sp = {{{0, 0}, {1, 1}}};
  dashed.stroke = "#000000";
  dashed.sw = 1;
  dashed.dash.resize(kGeomBinMaxDash + 10);
  // Small whole numbers are exact in a float, so the last value kept can be compared without
  // rounding.
  for (std::size_t i = 0; i < dashed.dash.size(); ++i) dashed.dash[i] = double(i % 100);
  PageGeometry geometry;
  geometry.prims = {dashed, GeomText{1, 2, "depois", 3, "none", "Arial", 0}};
  const auto decoded = decode_geom_bin(encode_geom_bin(geometry));
  ASSERT_TRUE(decoded) << decoded.error();
  const auto& shape = std::get<GeomShape>(decoded->prims[0]);
  ASSERT_EQ(shape.dash.size(), kGeomBinMaxDash);
  EXPECT_EQ(shape.dash.back(), double((kGeomBinMaxDash - 1) % 100));
  EXPECT_EQ(std::get<GeomText>(decoded->prims[1]).s, "depois");
}

// Compares with the rounded geometry, since the decoded one has already lost the extra digits.
// Records are compared one at a time so that a failure names its seed and index instead of two
// whole sheets.
TEST(GeomBin, RandomSheetsRoundTripRecordByRecord) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    for (double tolerance : {0.0, 2.0}) {
      const PageGeometry geometry = page_geometry(fixtures::random_sheet(seed, 300), tolerance);
      const auto decoded = decode_geom_bin(encode_geom_bin(geometry));
      ASSERT_TRUE(decoded) << "seed " << seed << ": " << decoded.error();
      const PageGeometry expected = rounded_to_geom_bin_precision(geometry);
      ASSERT_EQ(decoded->fonts, expected.fonts);
      ASSERT_EQ(decoded->prims.size(), expected.prims.size());
      for (std::size_t i = 0; i < expected.prims.size(); ++i) {
        ASSERT_EQ(decoded->prims[i], expected.prims[i]) << "seed " << seed << ", record " << i;
      }
    }
  }
}

// Sheets with every kind of record: clips (around nothing, nested, with records at each depth), layers
// shown and hidden, texts, images and fonts.
std::vector<std::pair<std::string, Page>> sheets_of_every_kind() {
  std::vector<std::pair<std::string, Page>> sheets;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) sheets.emplace_back("seed " + std::to_string(seed), fixtures::random_sheet(seed, 300));
  for (fixtures::CrossOutputPage& page : fixtures::cross_output_pages()) {
    // Stores a copy with the layers as the fixture gives them. It has to come before the next
    // lines, which change the layers in place and then move the page away.
    sheets.emplace_back(page.name, page.page);
    // Sets each layer both ways: hidden if its name is in the page's list, shown if not, whatever
    // it was before.
    for (Layer& layer : page.page.layers) layer.visible = std::ranges::find(page.hidden, layer.name) == page.hidden.end();
    sheets.emplace_back(page.name + ", layers hidden", std::move(page.page));
  }
  Line line;
  line.x2 = 4;
  const std::vector<PathCommand> square{MoveTo{0, 0}, LineTo{8, 0}, LineTo{8, 8}, ClosePath{}};
  const auto clip = [&](std::vector<Primitive> children) { return ClipGroup{std::move(children), square, {}}; };
  Page empty_clips;
  // A clip holding an empty clip and then a line, a clip holding nothing but an empty clip, and a
  // line outside both. Dropping or keeping the wrong clip start or end would change the records
  // around the lines.
  empty_clips.primitives = {clip({clip({}), line}), clip({clip({})}), line};
  sheets.emplace_back("clips around nothing", std::move(empty_clips));
  Page nested;
  // The second outer clip puts its only line under four clips, next to an empty sibling. The first
  // mixes lines and empty clips at several depths.
  nested.primitives = {clip({clip({clip({}), clip({line}), clip({clip({})})}), line, clip({}), clip({clip({line}), line})}),
                       clip({clip({}), clip({clip({clip({line})})})})};
  sheets.emplace_back("nested clips", std::move(nested));
  return sheets;
}

// The outputs written record by record as the walk makes them are the ones written from the whole
// list, clips around nothing and thinning included.
TEST(GeomBin, StreamedOutputsAreTheOnesWrittenFromTheWholeSheet) {
  for (const auto& [name, page] : sheets_of_every_kind()) {
    for (double tolerance : {0.0, 2.0}) {
      // The whole list is asked for with fonts by family here, to match what page_geom_bin
      // streams, while the JSON comparison below uses the default font mode on both sides.
      EXPECT_EQ(page_geom_bin(page, tolerance), encode_geom_bin(page_geometry(page, tolerance, GeomFonts::ByFamily)))
          << name << ", tolerance " << tolerance;
      EXPECT_EQ(page_geometry_json(page, tolerance), page_geometry_to_json(page_geometry(page, tolerance)))
          << name << ", tolerance " << tolerance;
    }
  }
}

// The parts stay pieces of the buffer, none empty, after the header that is written last but goes first.
TEST(GeomBin, PartsStayPiecesAfterTheHeader) {
  const Page page = fixtures::random_sheet(3, 300);
  // The limit holds for as long as this object lives, so it must be declared before the pieces are
  // made.
  tbb::global_control workers(tbb::global_control::max_allowed_parallelism, 8);
  // Parts of one item give the most pieces and the most chances for an empty one to slip in.
  const BytePieces pieces = page_geom_bin_pieces(page, 0, 1);
  ASSERT_GT(pieces.count(), 2u);
  for (std::size_t i = 0; i < pieces.count(); ++i) EXPECT_GT(pieces.piece(i).size(), 0u) << i;
  const auto header = pieces.piece(0);
  EXPECT_TRUE(std::equal(header.begin(), header.begin() + 4, kGeomBinMagic));
  EXPECT_EQ(pieces.joined(), encode_geom_bin(page_geometry(page, 0, GeomFonts::ByFamily)));
}

// Made in parts on several threads, the outputs are those of one part on one thread, to the byte:
// parts of one item put every clip's start, first record and end in parts of their own.
TEST(GeomBin, OutputsDoNotDependOnPartsOrThreads) {
  // No list is longer than this, so the walk is never cut.
  constexpr std::size_t kOnePart = std::numeric_limits<std::size_t>::max();
  for (const auto& [name, page] : sheets_of_every_kind()) {
    for (double tolerance : {0.0, 2.0}) {
      std::vector<std::uint8_t> serial_bin, serial_list_bin;
      std::string serial_json;
      {
        // When several of these limits are alive, the smallest one counts. The inner block ends
        // this one before the runs below ask for 2 and 8 threads; left alive, it would hold them
        // all to a single thread.
        tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
        serial_bin = page_geom_bin(page, tolerance, kOnePart);
        // Encodes the list with embedded fonts, which the streamed form does not cover, so both
        // font modes are checked against the parts.
        serial_list_bin = encode_geom_bin(page_geometry(page, tolerance, GeomFonts::Embedded, kOnePart));
        serial_json = page_geometry_json(page, tolerance, kOnePart);
      }
      for (std::size_t threads : {1, 2, 8}) {
        tbb::global_control workers(tbb::global_control::max_allowed_parallelism, threads);
        // Sizes 1, 2 and 5 cut the sheets at many different records, between a clip and its
        // content too; the last is the size used in normal runs.
        for (std::size_t part_size : {std::size_t{1}, std::size_t{2}, std::size_t{5}, kGeometryPartSize}) {
          const std::string where = name + ", tolerance " + std::to_string(tolerance) + ", " +
                                    std::to_string(threads) + " threads, parts of " + std::to_string(part_size);
          EXPECT_EQ(page_geom_bin(page, tolerance, part_size), serial_bin) << where;
          EXPECT_EQ(encode_geom_bin(page_geometry(page, tolerance, GeomFonts::Embedded, part_size)), serial_list_bin)
              << where;
          EXPECT_EQ(page_geometry_json(page, tolerance, part_size), serial_json) << where;
        }
      }
    }
  }
}

// A list long enough to be walked in ranges longer than the shortest gives, made on many threads, the
// bytes of one walk on one thread.
TEST(GeomBin, LongListsWalkedInLongRangesGiveTheBytesOfOneWalk) {
  StrokeStyle red;
  red.color = {1, 0, 0, 1};
  Page page;
  for (std::size_t i = 0; i < 150'000; ++i) {
    Line line;
    line.x1 = double(i) / 3;
    line.y2 = double(i % 7);
    if (i / 1000 % 2 == 1) line.stroke = red;
    page.primitives.push_back(line);
    if (i % 5000 == 0) page.primitives.push_back(Polyline{{{0, 0}, {1, double(i)}, {2, 0}}, red, false});
  }
  std::vector<std::uint8_t> serial_bin;
  std::string serial_json;
  {
    tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
    serial_bin = page_geom_bin(page, 0, std::numeric_limits<std::size_t>::max());
    serial_json = page_geometry_json(page, 0, std::numeric_limits<std::size_t>::max());
  }
  tbb::global_control workers(tbb::global_control::max_allowed_parallelism, 8);
  EXPECT_EQ(page_geom_bin(page, 0), serial_bin);
  EXPECT_EQ(page_geometry_json(page, 0), serial_json);
  std::string pieces;
  // Joining the pieces in the order they arrive must give the serial text, so the writer has to
  // hand them out in sheet order even though threads make them out of order.
  write_page_geometry_json(page, 0, [&](std::string_view piece) { pieces += piece; });
  EXPECT_EQ(pieces, serial_json);
}

// Lines in runs of one style and styles changing from line to line, hidden ones between, in scaled
// groups and clips, with coordinates past the float range, infinite or becoming so, and not numbers;
// and the same sheet with each line as an open polyline of its two points.
std::pair<Page, Page> lines_and_their_polylines() {
  StrokeStyle thin, red, dashed, negative_zero, hairline, hidden, clear, unmeasured;
  thin.width = 0.25;
  red.color = {1, 0, 0, 1};
  dashed.dash = {2, 0.5, -0.0};
  // Minus zero compares equal to zero but has another sign bit. In a byte comparison it shows if
  // one of the two routes drops or changes the sign.
  negative_zero.width = -0.0;
  hairline.width = 0;
  hidden.width = -1;
  clear.color.a = 0;
  unmeasured.width = std::nan("");
  const std::vector<StrokeStyle> styles{thin, red, dashed, negative_zero, hairline, hidden, clear, unmeasured};
  // huge overflows to infinity once scaled.
  const double far = 1e300, huge = -1.7e308, nan = std::nan(""), inf = INFINITY;
  // There are seven pairs of ends against eight styles. Each run of eight lines therefore goes
  // through all the ends, and the single lines after the runs keep pairing styles and ends
  // differently.
  const std::vector<std::array<double, 4>> ends{{0, 0, 4, 3},      {-2.5, 1, -2.5, 1},       {far, -far, 1, 2},
                                                {nan, 1, 2, nan},  {3e38, 1e-50, -1e-50, 7}, {inf, 1, -inf, 2},
                                                {huge, 1, 5, 2}};
  std::vector<Primitive> lines, polylines;
  for (std::size_t i = 0; i < 96; ++i) {
    // Runs of eight lines of one style, then one line per style.
    const StrokeStyle& stroke = styles[(i < 48 ? i / 8 : i) % styles.size()];
    const auto& [x1, y1, x2, y2] = ends[i % ends.size()];
    Line line;
    line.stroke = stroke;
    // The shift by i keeps lines with the same ends apart, so records in the wrong order are
    // noticed. The polyline must start from this shifted value too, or the twins would differ.
    line.x1 = x1 + double(i);
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
    lines.push_back(line);
    polylines.push_back(Polyline{{{line.x1, y1}, {x2, y2}}, stroke, false});
  }
  const std::vector<PathCommand> square{MoveTo{0, 0}, LineTo{50, 0}, LineTo{50, 50}, ClosePath{}};
  const auto sheet = [&](const std::vector<Primitive>& shapes) {
    Page page;
    Group scaled;
    // x is doubled, which takes huge to -3.4e308, past the double limit near 1.8e308, and takes
    // 3e38 past the float limit near 3.4e38. The negative y scale also flips the sign of y.
    scaled.matrix = {2, 0, 0, -3, 10, 20};
    scaled.children = shapes;
    // The first 20 shapes are two full runs and half of the third, so the clip ends in the middle
    // of a run.
    ClipGroup clipped{{shapes.begin(), shapes.begin() + 20}, square, {0.5, 0, 0, 0.5, 0, 0}};
    page.primitives = shapes;
    page.primitives.push_back(std::move(scaled));
    page.primitives.push_back(std::move(clipped));
    return page;
  };
  return {sheet(lines), sheet(polylines)};
}

// A line's record, written straight, is the one its polyline twin makes as a whole shape, in every
// output and however the sheet is cut into parts.
TEST(GeomBin, LinesWrittenStraightAreTheirPolylinesRecords) {
  const auto [lines, polylines] = lines_and_their_polylines();
  for (std::size_t threads : {1, 8}) {
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, threads);
    // Seven does not divide the runs of eight, so parts also begin inside a run and must restart
    // with the style it already had.
    for (std::size_t part_size : {std::size_t{1}, std::size_t{7}, kGeometryPartSize}) {
      const std::string where = std::to_string(threads) + " threads, parts of " + std::to_string(part_size);
      EXPECT_EQ(page_geom_bin(lines, 0, part_size), page_geom_bin(polylines, 0, part_size)) << where;
      // As bytes: points that are not numbers never compare equal.
      EXPECT_EQ(encode_geom_bin(page_geometry(lines, 0, GeomFonts::ByFamily, part_size)),
                encode_geom_bin(page_geometry(polylines, 0, GeomFonts::ByFamily, part_size)))
          << where;
      EXPECT_EQ(page_geometry_json(lines, 0, part_size), page_geometry_json(polylines, 0, part_size)) << where;
    }
  }
}

// The clip record takes 50 bytes: 2 for tag and flags, a box of 16, two counts of 4 and three
// points of 8. It has no colour or width, so its box starts right at +2.
TEST(GeomBin, ClipsAreShapeRecordsThatOnlyTheirFlagsTellApart) {
  GeomShape line;
  line.sp = {{{0, 0}, {4, 0}}};
  line.stroke = "#000000";
  PageGeometry geometry;
  geometry.prims = {GeomClip{{{{0, 0}, {8, 0}, {8, 8}}}, true, {0, 0, 8, 8}}, line, GeomClipEnd{}};
  const auto bytes = encode_geom_bin(geometry);

  // Tag 0 and no fill or stroke flag: a reader that knows only those reads paintless shapes.
  std::size_t at = 29;
  EXPECT_EQ(bytes[at], 0);
  EXPECT_EQ(bytes[at + 1], kGeomBinClip | kGeomBinEvenOdd);
  // The third float of the box, its largest x.
  EXPECT_EQ(read_at<float>(bytes, at + 2 + 8), 8.0f);
  EXPECT_EQ(read_at<std::uint32_t>(bytes, at + 18), 1u);
  EXPECT_EQ(read_at<std::uint32_t>(bytes, at + 22), 3u);
  at += 18 + 4 + 4 + 24;
  EXPECT_EQ(bytes[at + 1], kGeomBinHasStroke);
  // No dash flag is set, so no dash count is written, not even a zero. The record is 57 bytes long
  // and ends at 29 + 50 + 57 = 136.
  at += 2 + 4 + 7 + 4 + 16 + 4 + 4 + 16;
  const std::vector<std::uint8_t> pop(bytes.begin() + at, bytes.end());
  // 22 bytes are the tag, the flags, a box of 16 and a contour count of 4. Comparing up to the end
  // of the buffer also proves that nothing follows the last record.
  std::vector<std::uint8_t> expected_pop(22, 0);
  expected_pop[1] = kGeomBinClipEnd;
  EXPECT_EQ(pop, expected_pop) << "tag, flags, a zero box and no contours";

  const auto decoded = decode_geom_bin(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, rounded_to_geom_bin_precision(geometry));
}

// The sample sheet's JSON form and geomBin as the front-end's tests read them.
std::string sample_fixture_text() {
  const PageGeometry sample = fixtures::geom_bin_sample();
  // The fixture test finds the hexadecimal by the exact text of the geomBin key, spacing included,
  // and reads up to the closing quote. A change to this layout has to be made there as well.
  return "{\n\"about\": \"The sample sheet of tools/fixtures/geom_bin_sample.cpp as JSON and as geomBin in "
         "hexadecimal; core_geometry_tests checks it and rewrites it under TAVRO_UPDATE_FIXTURES=1.\",\n"
         "\"geometry\": " + page_geometry_to_json(sample) + ",\n\"geomBin\": \"" +
         hex_text(encode_geom_bin(sample), HexCase::Lower) + "\"\n}\n";
}

TEST(GeomBin, SharedFixtureIsWhatTheEncoderWritesAndTheDecoderReads) {
  const std::filesystem::path file = std::filesystem::path(TAVRO_SOURCE_DIR) / "tools/fixtures/geom_bin_clips.json";
  const std::string expected = sample_fixture_text();
  // Only the value 1 rewrites the file. This happens before the file is read, so an updating run
  // still checks what was really stored.
  if (const char* update = std::getenv("TAVRO_UPDATE_FIXTURES"); update && std::string(update) == "1") {
    ASSERT_TRUE(replace_file(file, std::span(reinterpret_cast<const std::uint8_t*>(expected.data()), expected.size())));
  }
  // Binary mode keeps line ends as they are, since the comparison is byte for byte.
  std::ifstream in(file, std::ios::binary);
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(stored.str(), expected) << file << " is out of date: run this test with TAVRO_UPDATE_FIXTURES=1";

  // 12 is the length of the searched text, so hex starts at the first digit.
  const std::string hex = stored.str().substr(stored.str().find("\"geomBin\": \"") + 12);
  std::vector<std::uint8_t> bytes;
  // Two digits make one byte, so 54 gives 0x54, the T that opens the magic. The closing quote ends
  // the loop.
  for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '"'; i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  const auto decoded = decode_geom_bin(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  // No rounding on the expected side, unlike the other tests: the sample may only hold values that
  // a float represents exactly.
  EXPECT_EQ(*decoded, fixtures::geom_bin_sample()) << "every value of the sample keeps 32 bits";
}

// Each case spoils one byte of a valid empty page, first the version and then the magic. The
// buffer is encoded again in between so that the second refusal cannot come from the first change.
TEST(GeomBin, DecoderRefusesForeignBuffers) {
  auto bytes = encode_geom_bin(PageGeometry{});
  bytes[4] = 2;
  EXPECT_FALSE(decode_geom_bin(bytes));
  bytes = encode_geom_bin(PageGeometry{});
  bytes[0] = 'X';
  EXPECT_FALSE(decode_geom_bin(bytes));
}

}  // namespace
}  // namespace tavro
