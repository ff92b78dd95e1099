// The small PDFs of the shared cases folder, one fault each, read as mupdf reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/geometry/page_geometry.hpp"
#include "core/svg/page_svg.hpp"
#include "core/support/utf.hpp"
#include "free_type_face.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/real_files.hpp"

namespace tavro::pdf_reader {
namespace {

namespace fs = std::filesystem;

// The cases folder lies beside the real drawings.
#define PDF_CASES_OR_SKIP(name)                                                        \
  const fs::path name = ::tavro::fixtures::real_files_dir().parent_path() / "pdf-cases"; \
  if (!fs::is_directory(name)) SKIP_OR_FAIL_UNDER_CI("PDF cases expected in " << name.string())

// A file that cannot be opened gives an empty vector, not an error here.
std::vector<std::uint8_t> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PdfCases, APageTreeHundredsOfLevelsDeepGivesItsPage) {
  PDF_CASES_OR_SKIP(dir);
  const Document document = testing::read_document(bytes_of(dir / "page-tree-300-deep.pdf"));
  EXPECT_EQ(document.pages.size(), 1u);
}

// The stroke of a path, or of a lone segment read as a line; nullptr for other primitives.
const StrokeStyle* stroke_of(const Primitive& primitive) {
  // The pointer leads into the primitive, so it must not outlive it.
  if (const auto* path = std::get_if<Path>(&primitive)) return &path->stroke;
  if (const auto* line = std::get_if<Line>(&primitive)) return &line->stroke;
  return nullptr;
}

// Counts top-level paths and lines whatever their stroke width, and does not look inside clip
// groups.
std::size_t paths_on(const Page& page) {
  std::size_t count = 0;
  for (const Primitive& primitive : page.primitives) count += stroke_of(primitive) ? 1 : 0;
  return count;
}

TEST(PdfCases, DamagedFilesAreRebuiltFromTheirObjects) {
  PDF_CASES_OR_SKIP(dir);
  // mupdf draws three dashed lines from each.
  for (const char* name : {"truncated-no-trailer.pdf", "xref-stream-damaged.pdf"}) {
    SCOPED_TRACE(name);
    const Document document = testing::read_document(bytes_of(dir / name));
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(paths_on(document.pages[0]), 3u);
  }
}

// Each annotation is written as its mode, a colon and its text, and a missing text leaves nothing
// after the colon, as in "polyline:". Comparing whole lists also fixes the order and the number of
// entries.
TEST(PdfCases, AnnotationsOfEveryKindTheViewerShows) {
  PDF_CASES_OR_SKIP(dir);
  const Document document = testing::read_document(bytes_of(dir / "annotations-lost.pdf"));
  std::vector<std::string> shown;
  for (const AnnotationEntry& entry : document.annotations) shown.push_back(entry.mode + ":" + entry.text.value_or(""));
  const std::vector<std::string> expected{
      "text:black text on a white box", "polyline:", "polyline:", "polyline:", "text:Approved",
      "text:a sticky note the user must see", "text:attached.txt"};
  EXPECT_EQ(shown, expected);
  ASSERT_FALSE(document.annotations.empty());
  EXPECT_EQ(document.annotations[0].color, "#000000") << "black text, from the appearance, on its white box";
}

TEST(PdfCases, AHiddenParentLayerHidesEverythingUnderIt) {
  PDF_CASES_OR_SKIP(dir);
  // A blue square in the child layer, itself inside the parent, which the default configuration hides.
  Page page = testing::read_document(bytes_of(dir / "nested-optional-content.pdf")).pages.at(0);
  ASSERT_EQ(page.layers.size(), 2u);
  // Asks both the page SVG and the page geometry, which must agree on whether the square is there,
  // and returns their common answer.
  auto shows_square = [](const Page& sheet) {
    const bool in_svg = page_to_svg(sheet, false).find("<path") != std::string::npos;
    const bool in_geometry = !page_geometry(sheet, 0.5).prims.empty();
    EXPECT_EQ(in_svg, in_geometry);
    return in_svg;
  };
  // The child's own flag stays on although its parent is off, so whoever draws the page has to
  // look at the parent as well.
  EXPECT_FALSE(page.layers[0].visible);
  EXPECT_TRUE(page.layers[1].visible);
  EXPECT_FALSE(shows_square(page)) << "mupdf draws nothing";
  // The page is a local copy, so the layers can be switched by hand. With both on the square
  // appears, and turning off only the child hides it again, so each of the two layers can hide it.
  page.layers[0].visible = true;
  EXPECT_TRUE(shows_square(page));
  page.layers[1].visible = false;
  EXPECT_FALSE(shows_square(page));
}

TEST(PdfCases, DashLengthsAreInTheDrawingsUnitsAlsoOnHairlines) {
  PDF_CASES_OR_SKIP(dir);
  const Page page = testing::read_document(bytes_of(dir / "dash-scale.pdf")).pages.at(0);
  // PDF lengths are 72 to the inch and page units 96, so a dash of 20 becomes 26.67 and one of 5
  // becomes 6.67.
  constexpr double s = 96.0 / 72;
  const std::vector<std::vector<double>> expected{{20 * s, 20 * s}, {40 * s, 10 * s, 5 * s, 10 * s}, {20 * s, 20 * s}};
  ASSERT_EQ(page.primitives.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Stops the test before the next line would follow a null pointer, should a primitive be
    // neither a path nor a line.
    ASSERT_TRUE(stroke_of(page.primitives[i]));
    const auto& dash = stroke_of(page.primitives[i])->dash;
    ASSERT_EQ(dash.size(), expected[i].size());
    for (std::size_t k = 0; k < dash.size(); ++k) EXPECT_NEAR(dash[k], expected[i][k], 1e-9);
  }
  // The hairline's dashes scale with the drawing in page SVG, as mupdf draws them.
  EXPECT_EQ(page_to_svg(page, false).find("non-scaling-stroke"), std::string::npos);
}

// A 400-unit width is 40 percent of the font size, which is 8 pt at 20 pt. Sixteen letters take
// 128 pt, and from x 20 the bar that opens the second string lands at 148 pt, or 197.33 page
// units.
TEST(PdfCases, EachCharacterStartsWhereTheWidthsPutIt) {
  PDF_CASES_OR_SKIP(dir);
  // 16 letters of a 400-unit non-embedded Arial at 20 pt from x 20: the second string starts at 148.
  const Page page = testing::read_document(bytes_of(dir / "widths-ignored.pdf")).pages.at(0);
  std::optional<double> bar_x;
  for (const Primitive& primitive : page.primitives) {
    const auto* text = get_if_unboxed<Text>(&primitive);
    // A primitive that is not text is treated like a text without a bar, and both are skipped.
    const std::size_t at = text ? text->text.find('|') : std::string::npos;
    if (at == std::string::npos) continue;
    double offset = text->x;
    // Advances are percentages of the font size, hence the division by 100. One advance is taken
    // per byte before the bar, which suits one-byte letters only. If the bar comes first in its
    // text, nothing is added and the text's own x is the answer.
    for (std::size_t k = 0; k < at; ++k) offset += text->advances.at(k).value() * text->font_size / 100;
    bar_x = text->matrix.a * offset + text->matrix.e;
  }
  // Stays empty when no text holds a bar, so a lost second string fails here.
  ASSERT_TRUE(bar_x);
  EXPECT_NEAR(*bar_x, 148 * 96.0 / 72, 1e-6);
}

// Ties three things together: the page's one resource passes the sanitizer, each text names that
// resource as its font, and each character shown has a glyph in it. Glyph 0 is the one a font
// shows for missing characters, so it must not come up.
TEST(PdfCases, AnEmbeddedSimpleTrueTypeDrawsInItsOwnGlyphs) {
  PDF_CASES_OR_SKIP(dir);
  const Page page = testing::read_document(bytes_of(dir / "embedded-truetype-ignored.pdf")).pages.at(0);
  ASSERT_EQ(page.resources.size(), 1u);
  const Resource& font = page.resources[0];
  EXPECT_TRUE(testing::font_sanitizes(font.data.vector(), font.name));
  const testing::FreeTypeFace face(font.data.vector());
  std::string shown;
  for (const Primitive& primitive : page.primitives) {
    const Text& text = get_unboxed<Text>(primitive);
    EXPECT_EQ(text.font_uri, font.name);
    for (const char32_t c : utf8_to_code_points(text.text)) EXPECT_NE(face.glyph(c), 0u) << std::uint32_t(c);
    // The bar closes each text, so the comparison also notices when the two strings are merged or
    // split differently.
    shown += text.text + "|";
  }
  EXPECT_EQ(shown, "Title block: REV A|Sheet 1 of 1|");
}

// Only the rebuilt font program is judged here; the page's text and its glyphs are not looked at.
TEST(PdfCases, ARebuiltCidKeyedCffPassesTheBrowsersSanitizer) {
  PDF_CASES_OR_SKIP(dir);
  const Page page = testing::read_document(bytes_of(dir / "cid-cff-fdselect-from-gid1.pdf")).pages.at(0);
  ASSERT_EQ(page.resources.size(), 1u);
  EXPECT_TRUE(testing::font_sanitizes(page.resources[0].data.vector(), page.resources[0].name));
}

}  // namespace
}  // namespace tavro::pdf_reader
