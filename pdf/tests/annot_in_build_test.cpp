/*
 * Checks that annotations handed to write_pdf during an export come out the same as those added
 * afterwards with inject_annotations. The first test builds one of each kind for each sheet of a
 * small fixture and of the real drawings, writes them both ways, reads both files back and
 * compares the lists. It then puts the direct export on disk, where qpdf checks it and pdftotext
 * must find each page's note. The second test exports to an open file and reads that file back.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf-reader/open_any_drawing.hpp"
#include "pdf-reader/read_pdf.hpp"
#include "pdf/annot/inject.hpp"
#include "pdf/annotate.hpp"
#include "pdf/document.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

namespace fs = std::filesystem;

// Counts from one: sheet 0 gives "Nota da folha 1". The tests search for these same words, so the
// note and the expectation are both built here.
std::string note_of(std::size_t sheet) { return "Nota da folha " + std::to_string(sheet + 1); }

// Every kind of annotation on the sheet, placed by fractions of its size, and a note naming it.
std::vector<PdfAnnotation> every_kind_on(std::size_t sheet, const Page& page) {
  // Fractions keep the shapes inside a sheet of either size: at(0.5, 0.2) is (600, 180) on 1200 ×
  // 900 and (250, 140) on 500 × 700.
  const auto at = [&](double x, double y) { return AnnotationPoint{x * page.width, y * page.height}; };
  const auto mark = [&](std::string mode, std::vector<AnnotationPoint> points) {
    PdfAnnotation a;
    a.page_index = sheet;
    a.mode = std::move(mode);
    a.points = std::move(points);
    return a;
  };
  PdfAnnotation polygon = mark("polygon", {at(0.1, 0.4), at(0.3, 0.4), at(0.3, 0.6)});
  polygon.filled = true;
  polygon.label = "8032.2 mm²";
  polygon.perimeter_label = "1024.4 mm";
  PdfAnnotation dashed = mark("polyline", {at(0.7, 0.4), at(0.8, 0.45), at(0.9, 0.4)});
  dashed.stroke_style = "dashed";
  dashed.stroke_width = 3;
  PdfAnnotation measured = mark("line", {at(0.1, 0.1), at(0.4, 0.1)});
  measured.label = "127.0 mm";
  measured.color = "#16a34a";
  PdfAnnotation arrow = mark("arrow", {at(0.1, 0.2), at(0.4, 0.2)});
  arrow.note = "ver";
  PdfAnnotation note = mark("text", {at(0.05, 0.05)});
  note.text = note_of(sheet);
  // The order matters to the tests: front() is taken for the stray annotation, back() must be the
  // note, and the streaming test expects these eleven.
  return {measured,
          arrow,
          mark("circle", {at(0.5, 0.2), at(0.55, 0.2)}),
          mark("ellipse", {at(0.7, 0.1), at(0.9, 0.3)}),
          polygon,
          mark("cloud", {at(0.4, 0.4), at(0.6, 0.4), at(0.6, 0.6), at(0.4, 0.6)}),
          dashed,
          mark("angle", {at(0.1, 0.7), at(0.2, 0.8), at(0.3, 0.7)}),
          mark("arc", {at(0.4, 0.8), at(0.5, 0.7), at(0.6, 0.8)}),
          mark("radius", {at(0.7, 0.8), at(0.75, 0.8)}),
          note};
}

// Three sheets of two sizes, the third repeating the first's drawing.
std::shared_ptr<const Document> three_sheets() {
  Page sheet;
  sheet.width = 1200;
  sheet.height = 900;
  sheet.primitives.push_back(Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 1}, 10, 10, 600, 450});
  // Copied before its size changes, so both sizes share one drawing: the first and third pages are
  // 1200 × 900, the second 500 × 700.
  Page small = sheet;
  small.width = 500;
  small.height = 700;
  auto document = std::make_shared<Document>();
  document->pages = {sheet, small, sheet};
  return document;
}

// The name serves twice, as the trace shown on a failure and as the base of the PDF's name in the
// scratch directory.
struct Row {
  std::string name;
  std::shared_ptr<const Document> document;
};

// The fixture, and every real drawing that opens.
std::vector<Row> rows(const fs::path& real_files) {
  std::vector<Row> found = {{"three-sheets", three_sheets()}};
  for (const auto& entry : fs::recursive_directory_iterator(real_files)) {
    // A file that does not open or has no pages is dropped below without failing; the count at the
    // end of the test notices when too many are.
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    auto document = open_any_drawing(entry.path().string());
    if (!document || document->pages.empty()) continue;
    found.push_back({entry.path().filename().string(), std::make_shared<const Document>(std::move(document).value())});
  }
  return found;
}

// A failed read is recorded and gives an empty list, so the caller goes on to its comparisons and
// never touches the value of a failed result.
std::vector<AnnotationEntry> read_back(const std::vector<std::uint8_t>& pdf) {
  auto read = read_pdf(pdf, "anotado");
  EXPECT_TRUE(read) << read.error().message();
  return read ? read->annotations : std::vector<AnnotationEntry>{};
}

// pdftotext counts pages from one. The same number for -f and -l limits it to that page, and the
// final "-" sends the words to standard output, where run_tool collects them.
std::string page_text(const fs::path& pdf, std::size_t page) {
  const std::string number = std::to_string(page);
  return fixtures::run_tool({"pdftotext", "-f", number, "-l", number, pdf.string(), "-"}).output;
}

// The annotations written with their pages read back as those injected into the finished file did;
// the file is clean, and each page's note is among its text.
TEST(AnnotationsInBuild, ReadBackAsTheInjectedOnesOnEveryDrawing) {
  REAL_FILES_OR_SKIP(real_files);
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  const fixtures::ScratchDir dir;
  std::size_t drawings = 0;
  for (const Row& row : rows(real_files)) {
    SCOPED_TRACE(row.name);
    const Document& document = *row.document;
    std::vector<PdfAnnotation> annotations;
    std::vector<double> heights;
    std::vector<std::size_t> every_sheet;
    // Heights and sheet numbers are gathered in page order, because inject_annotations matches
    // heights and groups to pages by position.
    for (std::size_t sheet = 0; sheet < document.pages.size(); ++sheet) {
      for (PdfAnnotation& annotation : every_kind_on(sheet, document.pages[sheet])) annotations.push_back(annotation);
      heights.push_back(document.pages[sheet].height);
      every_sheet.push_back(sheet);
    }
    // Its page_index is one past the last sheet; pages[0] only lends a size to place the points
    // by. For the three-sheet fixture 34 annotations go in and 33 must come back.
    PdfAnnotation beyond = every_kind_on(document.pages.size(), document.pages[0]).front();
    annotations.push_back(beyond);  // of no sheet: dropped

    const auto built = write_pdf(row.document, std::nullopt, {}, annotations);
    ASSERT_TRUE(built) << built.error().message();
    const auto plain = write_pdf(row.document, std::nullopt);
    ASSERT_TRUE(plain) << plain.error().message();
    const auto injected = inject_annotations(*plain, heights, annotations_by_page(every_sheet, annotations));
    ASSERT_TRUE(injected) << injected.error().message();

    const auto written = read_back(*built);
    EXPECT_EQ(written.size(), annotations.size() - 1);
    EXPECT_EQ(written, read_back(*injected));

    const fs::path out = dir.path() / (row.name + ".pdf");
    testing::write_file(out, *built);
    const auto check = testing::qpdf_check(out);
    EXPECT_TRUE(check.clean) << check.report;
    for (std::size_t sheet = 0; sheet < document.pages.size(); ++sheet)
      EXPECT_NE(page_text(out, sheet + 1).find(note_of(sheet)), std::string::npos) << "page " << sheet + 1;
    ++drawings;
  }
  // The fixture counts as one, so at least five real drawings must have opened.
  EXPECT_GE(drawings, 6u);
}

// Given a file, the PDF goes there whole, annotations and all, and the answer holds no bytes.
TEST(AnnotationsInBuild, AStreamedExportHoldsNoBytes) {
  const fixtures::ScratchDir dir;
  const auto document = three_sheets();
  const fs::path out = dir.path() / "streamed.pdf";
  std::FILE* file = std::fopen(out.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // The second sheet is used so that a page index falling back to 0 would show in the read-back.
  const auto streamed = write_pdf(document, std::nullopt, {}, every_kind_on(1, document->pages[1]), file);
  // Closing flushes the buffered bytes before the file is read, and coming ahead of the asserts it
  // also happens when the export failed.
  std::fclose(file);
  ASSERT_TRUE(streamed) << streamed.error().message();
  EXPECT_TRUE(streamed->empty());
  std::ifstream in(out, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto read = read_pdf(bytes, "streamed");
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->annotations.size(), 11u);
  EXPECT_EQ(read->annotations.back().page_index, 1u);
  EXPECT_EQ(read->annotations.back().text, note_of(1));
}

}  // namespace
}  // namespace tavro::pdf
