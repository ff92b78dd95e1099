/*
 * Exercises write_pdf from outside: small documents are built in memory, exported whole or by a
 * selection of sheet indices, and the resulting bytes are checked. Some checks search the bytes as
 * text for dictionary entries and object references; others write the file to a scratch directory
 * and let external PDF programs validate it, list its properties and extract its text. label,
 * sheet and three_sheets supply much of the input, so many expected page sizes and words come from
 * their constants. Tests that need the external programs or installed fonts leave through a skip
 * macro before using them.
 */
#include <cmath>
#include <memory>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pdf-reader/read_pdf.hpp"
#include "pdf/document.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/pdf_file_builder.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

// Only the family is named and font_uri stays unset, so the text has no program of its own to
// embed; tests that want an embedded font set font_uri on the returned value.
Text label(std::string content, double x = 100, double y = 100) {
  Text text;
  text.text = std::move(content);
  text.font_family = "Arial";
  text.x = x;
  text.y = y;
  text.font_size = 24;
  text.fill = {0, 0, 0, 1};
  return text;
}

// Each sheet holds exactly two primitives, a text and a line across the diagonal, so two sheets of
// one size made with different words differ in a single primitive.
Page sheet(std::string name, double width, double height, std::string text) {
  Page page;
  page.name = std::move(name);
  page.width = width;
  page.height = height;
  page.primitives.push_back(label(std::move(text)));
  page.primitives.push_back(Line{{.dash = {}, .color = {0, 0, 1, 1}, .width = 4}, 10, 10, width - 10, height - 10});
  return page;
}

// Sizes are in units of 1/96 inch, and a PDF point is 4/3 of one: 1122.52 × 793.7 becomes 841.89 ×
// 595.275 points, A4 on its side, and 500 becomes 375. Each sheet carries a different word, which
// lets extracted text tell which sheets were written. Passing std::nullopt leaves the title unset,
// which is not the same as an empty one.
std::shared_ptr<const Document> three_sheets(std::optional<std::string> title = "Planta ação") {
  Document document;
  document.metadata.title = std::move(title);
  document.pages.push_back(sheet("A4", 1122.52, 793.7, "primeira ação"));
  document.pages.push_back(sheet("A3", 1587.4, 1122.52, "segunda"));
  document.pages.push_back(sheet("Quadrado", 500, 500, "terceira"));
  return std::make_shared<const Document>(std::move(document));
}

// Copies byte for byte, zero bytes included, so that searches and regular expressions can run over
// the whole file.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(PdfWriteErrors, FailuresAreReportedBeforeAnythingIsBuilt) {
  const auto empty = std::make_shared<const Document>();
  const auto document = three_sheets();
  // The shared document is const, so the sizes are spoiled in a copy; its third sheet stays valid
  // for the check after the loop.
  Document bad_sizes = *document;
  bad_sizes.pages[0].width = 0;
  bad_sizes.pages[0].height = 841.5;
  bad_sizes.pages[1].height = NAN;
  const auto bad = std::make_shared<const Document>(bad_sizes);
  // An empty list is a selection that was given, unlike std::nullopt, and the export must still
  // succeed with it.
  const std::vector<std::size_t> none;

  struct Case {
    const char* what;
    std::shared_ptr<const Document> document;
    std::optional<std::vector<std::size_t>> indices;
    PdfExportError::Kind kind;
    std::string message;
  };
  // The second case fixes the order of the checks: index 0 does not exist in an empty document
  // either, yet the missing sheets are reported rather than the selection. In the last case the
  // good sheet 2 does not rescue a selection that also holds the bad sheet 1. Messages print 0
  // without decimals, 841.5 as it is and a NaN by name.
  const Case cases[] = {
      {"no sheets", empty, std::nullopt, PdfExportError::Kind::EmptyDocument, "Documento sem páginas"},
      {"no sheets, indices given", empty, std::vector<std::size_t>{0}, PdfExportError::Kind::EmptyDocument,
       "Documento sem páginas"},
      {"indices beyond the sheets", document, std::vector<std::size_t>{10, 11},
       PdfExportError::Kind::InvalidPageSelection, "Selecção de páginas inválida (índices: [10, 11])"},
      {"sheet without width", bad, std::vector<std::size_t>{0}, PdfExportError::Kind::InvalidPageSize,
       "Página com dimensões inválidas: 0×841.5"},
      {"sheet of a non-finite height", bad, std::vector<std::size_t>{1, 2}, PdfExportError::Kind::InvalidPageSize,
       "Página com dimensões inválidas: 1587.4×NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto written = write_pdf(c.document, c.indices);
    // Stops here on an unexpected success, since error() is read next.
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), c.kind);
    EXPECT_EQ(written.error().message(), c.message);
  }
  EXPECT_TRUE(write_pdf(bad, std::vector<std::size_t>{2}));  // the bad sheets are not selected
  EXPECT_TRUE(write_pdf(document, none));
}

// The callback takes the number of sheets done, starting at 1, and the number selected; its answer
// decides whether the export goes on.
TEST(PdfWriteProgress, ToldAfterEachSheetAndStopsWhenAnsweredFalse) {
  std::vector<std::pair<std::size_t, std::size_t>> told;
  auto record = [&](std::size_t done, std::size_t total) {
    told.emplace_back(done, total);
    return true;
  };
  ASSERT_TRUE(write_pdf(three_sheets(), std::vector<std::size_t>{2, 0}, record));
  // The total is 2, the size of the selection, not the 3 sheets of the document.
  EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));

  // Both callbacks append to told, so the calls of the first run must go.
  told.clear();
  // Answers true at 1 and false at 2, so the third sheet is never told of and the export ends as
  // an error.
  const auto stopped = write_pdf(three_sheets(), std::nullopt, [&](std::size_t done, std::size_t total) {
    told.emplace_back(done, total);
    return done < 2;
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind(), PdfExportError::Kind::Cancelled);
  EXPECT_EQ(stopped.error().message(), kExportCancelled);
  EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}}));
}

TEST(PdfWriteFile, PeersReadTheSelectedSheetsInOrder) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  // The selection is out of order and repeats index 2. The file is expected to have two pages in
  // document order: the A4 sheet 0, then the square sheet 2.
  const auto written = write_pdf(three_sheets(), std::vector<std::size_t>{2, 0, 2});
  ASSERT_TRUE(written) << written.error().message();
  const auto path = dir.path() / "selection.pdf";
  testing::write_file(path, *written);

  const auto check = testing::qpdf_check(path);
  EXPECT_TRUE(check.clean) << check.report;
  const std::string info = testing::pdfinfo(path, 1, 2);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // 793.7 × 0.75 is 595.275, which may be printed rounded down or up, hence 7 or 8 as the second
  // decimal.
  EXPECT_TRUE(std::regex_search(info, std::regex("Page    1 size:  841.89 x 595.2[78]\\d* pts \\(A4\\)"))) << info;
  EXPECT_NE(info.find("Page    2 size:  375 x 375 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Planta ação"), std::string::npos) << info;
  EXPECT_NE(info.find("PDF version:     1.5"), std::string::npos) << info;
  // Only the form of the date is checked, as its value changes from run to run.
  EXPECT_TRUE(std::regex_search(info, std::regex("CreationDate: +\\w{3} \\w{3} +\\d+ \\d\\d:\\d\\d:\\d\\d \\d{4}")))
      << info;

  const std::string text = testing::pdftotext(path);
  // The positions give the page order: the word of sheet 0 must come before that of sheet 2, while
  // sheet 1 was left out and its word must be absent.
  const auto first = text.find("primeira ação"), third = text.find("terceira");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_NE(third, std::string::npos) << text;
  EXPECT_LT(first, third);
  EXPECT_EQ(text.find("segunda"), std::string::npos) << text;

  // The title is a text string in UTF-16BE behind a byte-order mark.
  EXPECT_NE(text_of(*written).find("/Title <FEFF0050006C0061006E0074006100200061" "00E700E3006F>"),
            std::string::npos);
}

// Reads the optional content groups, which are PDF's layers, back from qpdf's JSON and matches
// them with the pages that use them.
TEST(PdfWriteFile, EveryPageHasItsOwnDefaultLayer) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  const auto written = write_pdf(three_sheets(), std::nullopt);
  ASSERT_TRUE(written) << written.error().message();
  const auto path = dir.path() / "layers.pdf";
  testing::write_file(path, *written);
  const auto dump = fixtures::run_tool({"qpdf", "--json=2", "--json-key=qpdf", path.string()});
  ASSERT_EQ(dump.status, 0);
  const auto json = nlohmann::json::parse(dump.output);
  // In qpdf's version 2 JSON this key holds an array: a header first, then the map from object
  // names to objects.
  const auto& objects = json["qpdf"][1];
  std::vector<std::string> ocgs;
  std::string catalog_ocgs;
  for (const auto& [key, object] : objects.items()) {
    // Streams have no value entry and some values are not dictionaries, so those are passed over
    // before a /Type is asked for.
    if (!object.contains("value") || !object["value"].is_object()) continue;
    const auto& value = object["value"];
    if (value.value("/Type", "") == "/OCG") {
      // qpdf puts u: before text strings, so the name in the file is Default.
      EXPECT_EQ(value.value("/Name", ""), "u:Default");
      ocgs.push_back(key.substr(4));  // "obj:7 0 R" -> "7 0 R"
    }
    // The list is kept as JSON text, in which the reference of each group is searched for below.
    if (value.value("/Type", "") == "/Catalog") catalog_ocgs = value["/OCProperties"]["/OCGs"].dump();
  }
  ASSERT_EQ(ocgs.size(), 3u);
  for (const std::string& ocg : ocgs) EXPECT_NE(catalog_ocgs.find(ocg), std::string::npos) << catalog_ocgs;
  std::vector<std::string> page_layers;
  // A second pass gathers, for each page, the group that its resources know as OC0.
  for (const auto& [key, object] : objects.items()) {
    if (object.contains("value") && object["value"].is_object() && object["value"].value("/Type", "") == "/Page")
      page_layers.push_back(object["value"]["/Resources"]["/Properties"]["/OC0"]);
  }
  // Objects need not come in page order, so both lists are sorted. The references in ocgs are
  // distinct, so equality means that no two pages share a group and no group is left without a
  // page.
  std::sort(page_layers.begin(), page_layers.end());
  std::sort(ocgs.begin(), ocgs.end());
  EXPECT_EQ(page_layers, ocgs);
}

// An absent title and an empty one are told apart: the first gets a default, the second is written
// as an empty string. The first export also shows that text on a hidden layer is not extracted
// while text on a visible one is.
TEST(PdfWriteFile, TitleDefaultsAndHiddenLayers) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  Document document = *three_sheets(std::nullopt);
  // A reference into document.pages, so what is pushed through it is part of both exports below.
  Page& first = document.pages[0];
  first.primitives.push_back(fixtures::layer_run(first, "Oculta", {label("escondido", 100, 300)}, false));
  first.primitives.push_back(fixtures::layer_run(first, "Visível", {label("mostrado", 100, 400)}));
  // The document is copied into the shared pointer, so changing the title later does not touch
  // this export.
  const auto untitled = write_pdf(std::make_shared<const Document>(document), std::vector<std::size_t>{0});
  ASSERT_TRUE(untitled);
  const auto path = dir.path() / "untitled.pdf";
  testing::write_file(path, *untitled);
  EXPECT_NE(testing::pdfinfo(path).find("Title:           Pemra"), std::string::npos);
  const std::string text = testing::pdftotext(path);
  EXPECT_NE(text.find("mostrado"), std::string::npos) << text;
  EXPECT_NE(text.find("primeira"), std::string::npos) << text;
  EXPECT_EQ(text.find("escondido"), std::string::npos) << text;

  document.metadata.title = "";
  const auto empty_title = write_pdf(std::make_shared<const Document>(document), std::nullopt);
  ASSERT_TRUE(empty_title);
  // FEFF alone is the byte-order mark with no characters after it.
  EXPECT_NE(text_of(*empty_title).find("/Title <FEFF>"), std::string::npos);
}

// Characters the embedded font's character map lacks are shown through the glyphs the source names,
// and read back as those characters.
TEST(PdfWriteFile, NamedGlyphsShowCharactersTheFontsMapLacks) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", std::ios::binary);
  // A file that cannot be opened gives an empty vector, which is taken as the sign that the font
  // is not installed.
  std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), {}};
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Serif is not installed");
  Page page;
  page.width = 800;
  page.height = 600;
  // The resource name is the link to the text: words.font_uri below repeats it.
  page.resources.push_back({"Fonts/serif.ttf", SharedBytes(program), "font/ttf", ResourceKind::Font});
  // Arabic letters, which DejaVu Serif has no map for, drawn with glyphs 36 to 39 ("A" to "D" there);
  // the last character names no glyph and takes the font's own.
  Text words = label("سلام x", 100, 300);
  words.font_uri = "Fonts/serif.ttf";
  // Five entries for six characters: the four letters get glyphs 36 to 39, the space has an empty
  // entry, and the x lies past the end of the list, so a list shorter than the text must work too.
  words.glyphs = {36, 37, 38, 39, std::nullopt};
  page.primitives.push_back(words);
  Document document;
  document.pages = {page};
  fixtures::ScratchDir dir;
  const auto written = write_pdf(std::make_shared<const Document>(document), std::nullopt);
  ASSERT_TRUE(written) << written.error().message();
  const auto path = dir.path() / "glyphs.pdf";
  testing::write_file(path, *written);
  const auto check = testing::qpdf_check(path);
  EXPECT_TRUE(check.clean) << check.report;
  const std::string text = testing::pdftotext(path);
  // Each letter is looked for alone, so the order in which the tool gives right-to-left text does
  // not matter.
  for (const char* letter : {"س", "ل", "ا", "م", "x"}) EXPECT_NE(text.find(letter), std::string::npos) << letter << " in " << text;
}

// A package that carries one font program under several names gets it embedded once, each name's text
// still read back; another program gets its own.
TEST(PdfWriteFile, OneProgramUnderSeveralNamesIsEmbeddedOnce) {
  const auto read = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
  };
  const std::vector<std::uint8_t> sans = read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const std::vector<std::uint8_t> serif = read("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  if (sans.empty() || serif.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans and Serif are not installed");
  Page page;
  page.width = 800;
  page.height = 600;
  // a and b are given equal bytes and c different ones. The pointers refer to sans and serif
  // above, which outlive the list.
  const std::vector<std::pair<std::string, const std::vector<std::uint8_t>*>> fonts = {
      {"Fonts/a.odttf", &sans}, {"Fonts/b.odttf", &sans}, {"Fonts/c.odttf", &serif}};
  double y = 100;
  for (const auto& [uri, program] : fonts) {
    page.resources.push_back({uri, SharedBytes(*program), "font/ttf", ResourceKind::Font});
    // substr(6, 1) takes the letter after "Fonts/", so the words are palavraa, palavrab and
    // palavrac. y grows before it is used, giving 200, 300 and 400.
    Text words = label("palavra" + uri.substr(6, 1), 100, y += 100);
    words.font_uri = uri;
    page.primitives.push_back(words);
  }
  Document document;
  // The page is there twice, so a program embedded once per page or once per name would raise the
  // count above two.
  document.pages = {page, page};
  const auto written = write_pdf(std::make_shared<const Document>(document), std::nullopt);
  ASSERT_TRUE(written) << written.error().message();
  const std::string bytes = text_of(*written);
  std::size_t programs = 0;
  // Counts the references to TrueType programs in the raw bytes, which works because each font
  // descriptor names its program under this key.
  for (std::size_t at = bytes.find("/FontFile2 "); at != std::string::npos; at = bytes.find("/FontFile2 ", at + 1))
    ++programs;
  EXPECT_EQ(programs, 2u);
  // The count above needs no external program, so it is checked before the test may skip.
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  const auto path = dir.path() / "shared-program.pdf";
  testing::write_file(path, *written);
  const auto check = testing::qpdf_check(path);
  EXPECT_TRUE(check.clean) << check.report;
  const std::string text = testing::pdftotext(path);
  for (const char* word : {"palavraa", "palavrab", "palavrac"}) EXPECT_NE(text.find(word), std::string::npos) << text;
}

// How many pages the written file has, and the content streams they show.
struct PageContents {
  // Counts references, so pages that show the same stream are counted one by one.
  std::size_t pages = 0;
  std::set<std::string> streams;
};
// Searches the raw bytes, so it relies on page dictionaries being written uncompressed and naming
// one stream by reference in this spacing. Three pages that show objects 5, 5 and 8 give pages 3
// and streams {5, 8}.
PageContents page_contents(const std::vector<std::uint8_t>& pdf) {
  const std::string text = text_of(pdf);
  PageContents contents;
  const std::regex content_ref("/Contents (\\d+) 0 R");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), content_ref); it != std::sregex_iterator(); ++it) {
    ++contents.pages;
    contents.streams.insert((*it)[1]);
  }
  return contents;
}

// Sheets that repeat one drawing, as a file of many pages of one content has them, show one content
// stream; a repeat read another way (another height, other resources or layers) is drawn on its own.
TEST(PdfWriteFile, SheetsOfOneDrawingShareOneContentStream) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  constexpr std::size_t kRepeats = 2000;
  const Page drawing = sheet("Folha", 1122.52, 793.7, "repetida");
  Document document;
  for (std::size_t i = 0; i < kRepeats; ++i) document.pages.push_back(drawing);
  // Each variant keeps the drawing and changes one other property. A new height alone changes the
  // content, because PDF measures y from the bottom of the page: the same y lands elsewhere at
  // 1000 than at 793.7.
  Page taller = drawing;
  taller.height = 1000;
  Page with_font = drawing;
  with_font.resources.push_back({.name = "font.ttf", .data = {}, .mime = "font/ttf", .kind = ResourceKind::Font});
  Page layered = drawing;
  layered.layers.push_back({.name = "Cotas", .color = std::nullopt, .visible = false});
  for (const Page& variant : {taller, with_font, layered}) document.pages.push_back(variant);
  // Checked on the last variant: a copied and altered page still shares the list of primitives.
  // Without that, its separate stream would not show that more than the list is compared.
  ASSERT_TRUE(document.pages.back().primitives.shares_with(drawing.primitives));

  const auto written = write_pdf(std::make_shared<const Document>(document), std::nullopt);
  ASSERT_TRUE(written) << written.error().message();
  const PageContents contents = page_contents(*written);
  EXPECT_EQ(contents.pages, kRepeats + 3);
  EXPECT_EQ(contents.streams.size(), 4u) << "one for the repeats, one for each variant";

  fixtures::ScratchDir dir;
  const auto path = dir.path() / "repeats.pdf";
  testing::write_file(path, *written);
  const auto check = testing::qpdf_check(path);
  EXPECT_TRUE(check.clean) << check.report;
  const std::string shown = testing::pdftotext(path);
  std::size_t shown_pages = 0;
  // The word stands once in the drawing, so its occurrences count the pages that really show it,
  // however few streams are stored.
  for (auto at = shown.find("repetida"); at != std::string::npos; at = shown.find("repetida", at + 1)) ++shown_pages;
  EXPECT_EQ(shown_pages, kRepeats + 3) << "every page shows the drawing";
}

// Sheets read apart from equal content, as a package of several documents repeating a page has them,
// show one content stream; a sheet of as many primitives that differs in one is drawn on its own.
TEST(PdfWriteFile, SheetsOfEqualDrawingsReadApartShareOneContentStream) {
  const Page drawing = sheet("Folha", 1122.52, 793.7, "repetida");
  Page apart = drawing;
  // Copies the primitives into a new list, which makes apart equal in content but not shared.
  apart.primitives = PrimitiveList(std::vector<Primitive>(drawing.primitives.vector()));
  Page differing = sheet("Folha", 1122.52, 793.7, "diferente");
  // Preconditions of the test: without them the match could be found by identity alone, or the
  // differing sheet told apart by its number of primitives.
  ASSERT_FALSE(apart.primitives.shares_with(drawing.primitives));
  ASSERT_EQ(differing.primitives.size(), drawing.primitives.size());
  Document document;
  // The differing sheet stands between the equal ones, so a comparison with just the page before
  // would not find the match.
  document.pages = {drawing, differing, apart};

  const auto written = write_pdf(std::make_shared<const Document>(document), std::nullopt);
  ASSERT_TRUE(written) << written.error().message();
  const PageContents contents = page_contents(*written);
  EXPECT_EQ(contents.pages, 3u);
  EXPECT_EQ(contents.streams.size(), 2u) << "one for the equal drawings, one for the differing sheet";
}

// A file whose pages all draw one content stream exports with one content stream too.
TEST(PdfWriteFile, AFileOfManyPagesOfOneContentExportsOneContentStream) {
  constexpr std::size_t kPages = 2000;
  fixtures::PdfFileBuilder builder;
  // The stream is added once, and each page dictionary refers to that same object.
  const std::string content = fixtures::pdf_ref(builder.add_stream("", "0 0 m 100 100 l S"));
  const auto bytes = fixtures::pdf_with_pages(builder, std::vector<std::string>(kPages, "/Contents " + content));
  auto read = read_pdf(bytes, "Repetida");
  ASSERT_TRUE(read) << read.error().message();
  // The document goes from the reader straight to the writer, so the sharing has to survive both
  // steps.
  const auto written = write_pdf(std::make_shared<const Document>(std::move(read).value()), std::nullopt);
  ASSERT_TRUE(written) << written.error().message();
  const PageContents contents = page_contents(*written);
  EXPECT_EQ(contents.pages, kPages);
  EXPECT_EQ(contents.streams.size(), 1u);
}

}  // namespace
}  // namespace tavro::pdf

namespace tavro::pdf {
namespace {

TEST(PdfWriteFile, EmbeddedFontsAreListedWithTheirUnicodeMap) {
  if (!testing::pdf_peers_available() || !fixtures::tool_available("pdffonts"))
    SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), {}};
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  Document document = *three_sheets();
  for (Page& page : document.pages) {
    page.resources.push_back({"Fonts/sans.ttf", SharedBytes(program), "font/ttf", ResourceKind::Font});
    // Three bytes cannot be a font program. The text that names it must still be written, in a
    // standard font, and the export must not fail.
    page.resources.push_back({"Fonts/bad.ttf", SharedBytes(std::vector<std::uint8_t>{1, 2, 3}), "font/ttf",
                              ResourceKind::Font});
    // Œ, € and the curly quotes lie outside Latin-1, so reading them back tests the Unicode map on
    // more than plain letters.
    Text own = label("Cotação Œ € ‘x’", 100, 300);
    own.font_uri = "Fonts/sans.ttf";
    Text broken = label("recurso", 100, 500);
    broken.font_uri = "Fonts/bad.ttf";
    page.primitives.push_back(own);
    page.primitives.push_back(broken);
  }
  fixtures::ScratchDir dir;
  const auto written = write_pdf(std::make_shared<const Document>(document), std::nullopt);
  ASSERT_TRUE(written) << written.error().message();
  const auto path = dir.path() / "fonts.pdf";
  testing::write_file(path, *written);
  const auto check = testing::qpdf_check(path);
  EXPECT_TRUE(check.clean) << check.report;
  // pdffonts prints a row per font; its three yes or no columns tell whether the font is embedded,
  // is a subset and has a Unicode map. Six capitals and a plus sign before the name mark a subset.
  const std::string fonts = fixtures::run_tool({"pdffonts", path.string()}).output;
  // One embedded CID TrueType subset with a ToUnicode map, shared by the three pages, and Helvetica.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes")))
      << fonts;
  // The broken font's text and the sheets' own labels, which carry no font resource, share this
  // one entry.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("Helvetica +Type 1 +WinAnsi +no +no +no"))) << fonts;
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 4) << fonts;  // two header lines, two fonts
  const std::string text = testing::pdftotext(path);
  EXPECT_NE(text.find("Cotação Œ € ‘x’"), std::string::npos) << text;
  EXPECT_NE(text.find("recurso"), std::string::npos) << text;
}

}  // namespace
}  // namespace tavro::pdf
