/*
 * Checks the records that read_pdf_annotations makes from a page's annotations, with expected
 * values worked out in page units. The helpers write a small PDF around an Annots array, load it,
 * look up the page as object 2 and pass it on with the frame of its box; only() narrows this to a
 * single record. On the default box a point (x, y) becomes (x * 96 / 72, (792 - y) * 96 / 72), so
 * (72, 720) turns into (96, 96).
 */
#include <gtest/gtest.h>

#include "pdf-reader/annotation_import.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using Points = std::vector<AnnotationPoint>;

// The records of one page on box [0 0 612 792] (or the given frame) whose Annots holds annots; the
// dictionaries in extra follow as objects 3, 4, ...
std::vector<AnnotationEntry> annotations(const std::string& annots, const std::vector<std::string>& extra = {},
                                         PageBox box = {0, 0, 612, 792}) {
  // The page must stay the second body: the lookup below asks for object (2, 0), and the extra
  // dictionaries take the numbers from 3 on.
  std::vector<std::string> bodies{"<< /Type /Catalog >>", "<< /Type /Page /Annots " + annots + " >>"};
  bodies.insert(bodies.end(), extra.begin(), extra.end());
  const auto pdf = testing::load_objects(bodies);
  auto page = pdf.file->lookup({2, 0});
  return read_pdf_annotations(*pdf.file, *page, page_frame(box));
}

AnnotationEntry only(const std::string& annot, PageBox box = {0, 0, 612, 792}) {
  auto entries = annotations("[" + annot + "]", {}, box);
  // Throwing fails the calling test with the count, where entries[0] of an empty list would be
  // undefined.
  if (entries.size() != 1) throw std::runtime_error("expected one record, got " + std::to_string(entries.size()));
  return entries[0];
}

TEST(AnnotationImport, EveryKindTheImportMaps) {
  const AnnotationEntry line = only("<< /Subtype /Line /L [72 720 144 720] /Contents (nota) >>");
  EXPECT_EQ(line.mode, "line");
  EXPECT_EQ(line.markup, true);
  EXPECT_EQ(line.points, (Points{{96, 96}, {192, 96}}));
  EXPECT_EQ(line.note, "nota");

  // LE names the start's ending first: /None gives no arrow there, /OpenArrow gives one at the
  // end.
  const AnnotationEntry arrow = only("<< /Subtype /Line /L [72 720 144 720] /LE [/None /OpenArrow] >>");
  EXPECT_EQ(arrow.mode, "arrow");
  EXPECT_EQ(arrow.arrow_start, false);
  EXPECT_EQ(arrow.arrow_end, true);
  EXPECT_FALSE(arrow.markup);

  // The rectangle's corners come right to left and are put in order: x from 72 to 144 gives 96 to
  // 192, y at 144 and 72 gives 864 and 960. An IC that is present but empty still counts as
  // filled.
  const AnnotationEntry square = only("<< /Subtype /Square /Rect [144 72 72 144] /IC [] /BE << /S /C >> >>");
  EXPECT_EQ(square.mode, "polygon");
  EXPECT_EQ(square.points, (Points{{96, 960}, {192, 960}, {192, 864}, {96, 864}}));
  EXPECT_EQ(square.filled, true);
  EXPECT_EQ(square.cloud, true);
  EXPECT_EQ(square.markup, true);

  const AnnotationEntry circle = only("<< /Subtype /Circle /Rect [144 72 72 144] >>");
  EXPECT_EQ(circle.mode, "ellipse");
  EXPECT_EQ(circle.points, (Points{{96, 864}, {192, 960}}));
  EXPECT_FALSE(circle.filled);

  const AnnotationEntry polygon = only("<< /Subtype /Polygon /Vertices [0 0 72 0 72 72] /IC [1 0 0] >>");
  EXPECT_EQ(polygon.mode, "polygon");
  EXPECT_EQ(polygon.points, (Points{{0, 1056}, {96, 1056}, {96, 960}}));
  EXPECT_EQ(polygon.filled, true);
  EXPECT_FALSE(polygon.cloud);

  const AnnotationEntry polyline = only("<< /Subtype /PolyLine /Vertices [0 0 72 0 72] /IC [1] >>");
  EXPECT_EQ(polyline.mode, "polyline");
  EXPECT_EQ(polyline.points, (Points{{0, 1056}, {96, 1056}})) << "odd last number dropped";
  EXPECT_FALSE(polyline.filled);

  const auto ink = annotations("[<< /Subtype /Ink /InkList [[0 0 72 0] [1] [0 72 72 72 72 0]] /C [0 0 1] >>]");
  ASSERT_EQ(ink.size(), 2u) << "every stroke but the one without a point";
  EXPECT_EQ(ink[0].points, (Points{{0, 1056}, {96, 1056}}));
  EXPECT_EQ(ink[1].points, (Points{{0, 960}, {96, 960}, {96, 1056}}));
  for (const AnnotationEntry& stroke : ink) {
    EXPECT_EQ(stroke.mode, "polyline");
    EXPECT_EQ(stroke.markup, true);
    EXPECT_EQ(stroke.color, "#0000ff");
  }
  // The suffix counts the strokes kept, not their place in InkList: the third list gives the
  // second record, hence _s1.
  EXPECT_EQ(ink[1].id, ink[0].id + "_s1");

  // FEFF marks the string as UTF-16, so 00E9 comes out as the UTF-8 bytes C3 A9; it lands in text
  // and leaves note empty.
  const AnnotationEntry text = only("<< /Subtype /FreeText /Rect [72 72 144 144] /Contents <FEFF00E9> >>");
  EXPECT_EQ(text.mode, "text");
  EXPECT_EQ(text.points, (Points{{96, 864}}));
  EXPECT_EQ(text.text, "\xC3\xA9");
  EXPECT_FALSE(text.note);

  // The free text's colour is its appearance's text colour; C fills its box.
  EXPECT_EQ(only("<< /Subtype /FreeText /Rect [0 0 9 9] /Contents (a) /DA (1 0 0 rg /Helv 12 Tf) /C [1 1 1] >>").color,
            "#ff0000");
  // Half of 255 is 127.5, rounded up to 128, which is 80 in hex.
  EXPECT_EQ(only("<< /Subtype /FreeText /Rect [0 0 9 9] /Contents (a) /DA (/Helv 12 Tf 0.5 g) >>").color, "#808080");
  EXPECT_EQ(only("<< /Subtype /FreeText /Rect [0 0 9 9] /Contents (a) /DA (/Helv 12 Tf) /C [0 0 1] >>").color,
            "#0000ff") << "without a colour in DA, C stays";

  // Stamps, sticky notes and attachments are texts at their rectangle's top-left corner.
  struct Mark {
    std::string annot;
    std::optional<std::string> text, color;
  };
  // A stamp's Contents wins over its Name, and with neither the text is Draft. The sticky note's C
  // does not become its colour, so none is expected there.
  const Mark marks[] = {
      {"<< /Subtype /Stamp /Rect [72 72 144 144] /Name /Approved /C [1 0 0] >>", "Approved", "#ff0000"},
      {"<< /Subtype /Stamp /Rect [72 72 144 144] >>", "Draft", {}},
      {"<< /Subtype /Stamp /Rect [72 72 144 144] /Name /Approved /Contents (Visto) >>", "Visto", {}},
      {"<< /Subtype /Text /Rect [72 72 144 144] /Contents (rever cota) /C [1 1 0] >>", "rever cota", {}},
      {"<< /Subtype /FileAttachment /Rect [72 72 144 144] /FS << /F (calc.xlsx) >> >>", "calc.xlsx", {}},
      {"<< /Subtype /FileAttachment /Rect [72 72 144 144] /FS (notas.txt) >>", "notas.txt", {}},
  };
  for (const Mark& mark : marks) {
    SCOPED_TRACE(mark.annot);
    const AnnotationEntry entry = only(mark.annot);
    EXPECT_EQ(entry.mode, "text");
    EXPECT_EQ(entry.points, (Points{{96, 864}}));
    EXPECT_EQ(entry.text, mark.text);
    EXPECT_EQ(entry.color, mark.color);
  }

  // Most lack what their kind needs: text, a file, a rectangle, a fourth coordinate or a stroke.
  // The others are a Link, a Subtype held as a string instead of a name, and an array in place of
  // a dictionary.
  const std::string skipped[] = {
      "<< /Subtype /Text /Rect [0 0 1 1] >>", "<< /Subtype /FileAttachment /Rect [0 0 1 1] >>",
      "<< /Subtype /Stamp /Name /Approved >>",
      "<< /Subtype /FreeText /Rect [0 0 1 1] /Contents () >>", "<< /Subtype /Link /Rect [0 0 1 1] >>",
      "<< /Subtype /Line /L [1 2 3] >>", "<< /Subtype (Line) /L [1 2 3 4] >>", "<< /Subtype /Ink /InkList [] >>",
      "<< /Subtype /Square >>", "[/Line]"};
  for (const std::string& annot : skipped) {
    EXPECT_TRUE(annotations("[" + annot + "]").empty()) << annot;
  }
}

TEST(AnnotationImport, ColoursAndBorders) {
  struct Case {
    std::string entries;
    std::optional<std::string> color;
    std::optional<double> width;
    std::optional<std::string> style;
  };
  // The number of C's components picks the colour model: one is grey, three RGB, four CMYK; none
  // or two give no colour. Components are held to 0..1, so 2 and -1 become ff and 00. A BS without
  // W still keeps Border from being used, and a width of 0 is told apart from an absent one.
  const Case cases[] = {
      {"/C [1 0 0]", "#ff0000", {}, {}},
      {"/C [0.5]", "#808080", {}, {}},
      {"/C [0 1 1 0]", "#ff0000", {}, {}},
      {"/C [2 -1 0.2]", "#ff0033", {}, {}},
      {"/C []", {}, {}, {}},
      {"/C [1 0]", {}, {}, {}},
      {"/BS << /W 2 /S /D >>", {}, 2 * 96.0 / 72, "dashed"},
      {"/BS << /S /S >> /Border [0 0 3]", {}, {}, {}},
      {"/Border [0 0 1 [3 2]]", {}, 96.0 / 72, "dashed"},
      {"/Border [0 0 0]", {}, 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const AnnotationEntry entry = only("<< /Subtype /Line /L [0 0 1 1] " + c.entries + " >>");
    EXPECT_EQ(entry.color, c.color);
    EXPECT_EQ(entry.stroke_width, c.width);
    EXPECT_EQ(entry.stroke_style, c.style);
  }
}

TEST(AnnotationImport, IdsCountEveryElementAndHashTheKeys) {
  // The name /X gives no record yet uses up index 1, so the second line is numbered 2.
  const auto entries = annotations("[3 0 R /X 4 0 R]", {"<< /Subtype /Line /L [0 0 1 1] >>",
                                                        "<< /Subtype /Line /L [0 0 1 1] >>"});
  ASSERT_EQ(entries.size(), 2u);
  // FNV-1a over "L" then "Subtype", the keys in the order qpdf keeps them (sorted).
  std::uint32_t hash = 2166136261u;
  for (char c : std::string("LSubtype")) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char hex[16];
  // No padding, so a hash with leading zeros gives a shorter id.
  std::snprintf(hex, sizeof hex, "%x", hash);
  EXPECT_EQ(entries[0].id, std::string("ann_pdf_0_") + hex);
  EXPECT_EQ(entries[1].id, std::string("ann_pdf_2_") + hex);
}

// A PageBox holds a corner, a width and a height: {100, 100, 612, 792} reaches to (712, 892), and
// that point lands at the sheet's top right, (816, 0).
TEST(AnnotationImport, PointsFollowTheBoxAndTheRotation) {
  EXPECT_EQ(only("<< /Subtype /Line /L [100 100 712 892] >>", {100, 100, 612, 792}).points,
            (Points{{0, 1056}, {816, 0}}));
  // Turned a quarter clockwise, the sheet is 1056 wide and 816 high; the box's lower-left corner lands
  // at the top-left, its upper-left at the top-right.
  EXPECT_EQ(only("<< /Subtype /Line /L [0 0 0 792] >>", {0, 0, 612, 792, 90}).points,
            (Points{{0, 0}, {1056, 0}}));
  EXPECT_EQ(only("<< /Subtype /Line /L [0 0 612 0] >>", {0, 0, 612, 792, 180}).points,
            (Points{{816, 0}, {0, 0}}));
  // At 270 the lower-left corner lands at the bottom right, (1056, 816).
  EXPECT_EQ(only("<< /Subtype /Line /L [0 0 612 0] >>", {0, 0, 612, 792, 270}).points,
            (Points{{1056, 816}, {1056, 0}}));
  // Corners stay top-left and bottom-right on a turned sheet.
  EXPECT_EQ(only("<< /Subtype /Circle /Rect [0 0 72 144] >>", {0, 0, 612, 792, 90}).points,
            (Points{{0, 0}, {192, 96}}));
}

}  // namespace
}  // namespace tavro::pdf_reader
