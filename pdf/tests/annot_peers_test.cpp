/*
 * Puts annotated PDFs before independent programs and before this project's own reader. Files come
 * from write_pdf or from inject_annotations, are written to disk, checked by qpdf, and in most
 * tests rendered with Poppler and MuPDF or read with pdftotext. Rendered pages are probed for ink
 * at places worked out from the annotation's points, at a scale where one page unit is 0.75 pixel.
 * Reading the file back then shows whether the annotations survived as data and not just as
 * drawing. Real files, packed files and encrypted files each go through injection as well.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf-reader/read_pdf.hpp"
#include "pdf/annot/inject.hpp"
#include "pdf/document.hpp"
#include "peer_checks.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::pdf {
namespace {

namespace fs = std::filesystem;

// One pixel a point.
constexpr int kDpi = 72;

// Leaves page_index at its default. Where a mark goes through inject_annotations, its place among
// the groups decides the page.
PdfAnnotation mark(std::string mode, std::vector<AnnotationPoint> points) {
  PdfAnnotation a;
  a.mode = std::move(mode);
  a.points = std::move(points);
  return a;
}

// An annotation and a place in the render (pixels from the top-left, page units × 0.75) on its line.
struct Probe {
  PdfAnnotation annotation;
  double x, y;
};

// The test calls this twice, once for the annotations and once for the probes, so it must give the
// same list each time. The order is also the one expected when the file is read back.
std::vector<Probe> every_kind() {
  PdfAnnotation polygon = mark("polygon", {{100, 400}, {300, 400}, {300, 600}});
  polygon.filled = true;
  polygon.color = "#2563eb";
  PdfAnnotation dashed = mark("polyline", {{800, 400}, {900, 450}, {1000, 400}});
  dashed.stroke_style = "dashed";
  dashed.stroke_width = 3;
  PdfAnnotation note = mark("text", {{800, 700}});
  note.text = "Nota de revisão\nsegunda linha";
  // Each place is a page point times 0.75. The line's middle (250, 100) gives (187.5, 75); the
  // ellipse is probed at its right end (1000, 200), the cloud at its first corner, the polyline,
  // angle and arc at their middle points, and the radius halfway, at (740, 800).
  return {
      {mark("line", {{100, 100}, {400, 100}}), 187.5, 75},
      {mark("arrow", {{100, 200}, {400, 200}}), 296.5, 148},  // on the upper barb near the tip
      {mark("circle", {{600, 200}, {650, 200}}), 487.5, 150},
      {mark("ellipse", {{800, 100}, {1000, 300}}), 750, 150},
      {polygon, 150, 300},
      {mark("cloud", {{500, 400}, {700, 400}, {700, 600}, {500, 600}}), 375, 300},
      {dashed, 675, 337.5},
      {mark("angle", {{100, 700}, {200, 800}, {300, 700}}), 150, 600},
      {mark("arc", {{400, 800}, {500, 700}, {600, 800}}), 375, 525},
      {mark("radius", {{700, 800}, {780, 800}}), 555, 600},
      {note, 615, 531},  // within the first line of words
  };
}

// Whether a pixel within r of (x, y) is darker than the paper.
bool ink_near(const testing::GreyImage& image, double x, double y, int r = 3) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
      // The square may reach over the page edge; those pixels are skipped, as their index would
      // fall outside the image or in the neighbouring row.
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      if (image.pixels[static_cast<std::size_t>(py) * image.width + px] < 224) return true;
    }
  return false;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector,
// which the injection or the reader then has to refuse.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What pdfinfo says of the file, but its size.
std::string info_but_size(const fs::path& pdf) {
  std::string info = testing::pdfinfo(pdf);
  const std::size_t at = info.find("File size:");
  // Annotations make the file longer, so its size is bound to differ. The line is blanked up to
  // its newline, which leaves the other lines as they were for a plain comparison.
  if (at != std::string::npos) info.erase(at, info.find('\n', at) - at);
  return info;
}

// The screenshots stay in the build tree for a person to look at.
fs::path screenshot_dir() {
  const fs::path dir = fs::current_path() / "annotation-screenshots";
  fs::create_directories(dir);
  return dir;
}

TEST(AnnotationPeers, EveryKindIsCleanAndShownByPopplerAndMupdf) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  Page sheet;
  sheet.width = 1200;
  sheet.height = 900;
  auto document = std::make_shared<Document>();
  document->pages = {sheet};
  // The same page without annotations is the control: its render shows the probed places blank.
  const auto plain = write_pdf(document, std::nullopt);
  ASSERT_TRUE(plain);
  std::vector<PdfAnnotation> annotations;
  for (const Probe& probe : every_kind()) annotations.push_back(probe.annotation);
  const auto annotated = write_pdf(document, std::nullopt, {}, annotations);
  ASSERT_TRUE(annotated) << annotated.error().message();

  const fs::path dir = screenshot_dir();
  testing::write_file(dir / "plain.pdf", *plain);
  testing::write_file(dir / "every-kind.pdf", *annotated);
  const auto check = testing::qpdf_check(dir / "every-kind.pdf");
  EXPECT_TRUE(check.clean) << check.report;

  const auto empty = testing::render_pdf_page(dir / "plain.pdf", 1, kDpi);
  const auto poppler = testing::render_pdf_page(dir / "every-kind.pdf", 1, kDpi);
  const auto mupdf = testing::render_with_mupdf(dir / "every-kind.pdf", 1, kDpi);
  // 1200 units must come out as 900 pixels in both renders, or the probe places and the pixel
  // index below would be wrong.
  ASSERT_EQ(poppler.width, 900);
  ASSERT_EQ(mupdf.width, 900);
  for (const Probe& probe : every_kind()) {
    SCOPED_TRACE(probe.annotation.mode);
    // Ink here without annotations would make the two checks below prove nothing.
    EXPECT_FALSE(ink_near(empty, probe.x, probe.y));
    EXPECT_TRUE(ink_near(poppler, probe.x, probe.y));
    EXPECT_TRUE(ink_near(mupdf, probe.x, probe.y));
  }
  // The filled polygon's inside is tinted, not painted over.
  const std::uint8_t inside = poppler.pixels[static_cast<std::size_t>(400) * poppler.width + 200];
  EXPECT_GT(inside, 150);
  EXPECT_LT(inside, 250);
  EXPECT_NE(testing::pdftotext(dir / "every-kind.pdf").find("Nota de revisão"), std::string::npos);

  // Read back, the file gives the annotations again, in order and on their places.
  const auto reread = read_pdf(*annotated, "every-kind");
  ASSERT_TRUE(reread) << reread.error().message();
  std::vector<std::string> modes;
  for (const AnnotationEntry& entry : reread->annotations) modes.push_back(entry.mode);
  // The kinds must come back under their own mode names, though several of them are drawn with the
  // same PDF operators.
  EXPECT_EQ(modes, (std::vector<std::string>{"line", "arrow", "circle", "ellipse", "polygon", "cloud",
                                             "polyline", "angle", "arc", "radius", "text"}));
  ASSERT_EQ(reread->annotations[0].points.size(), 2u);
  // The points went to PDF points with y turned over and back again, so they are compared with a
  // small tolerance.
  EXPECT_NEAR(reread->annotations[0].points[1].x, 400, 1e-3);
  EXPECT_NEAR(reread->annotations[0].points[1].y, 100, 1e-3);
  EXPECT_EQ(reread->annotations.back().text, "Nota de revisão\nsegunda linha");
}

// Measurements show their values, and an angle its arc and a radius its circle, as the viewer draws them.
TEST(AnnotationPeers, MeasurementsShowTheirLabelsArcsAndCircles) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  Page sheet;
  sheet.width = 1200;
  sheet.height = 900;
  auto document = std::make_shared<Document>();
  document->pages = {sheet};
  PdfAnnotation line = mark("line", {{100, 100}, {500, 100}});
  line.label = "127.0 mm";
  line.stroke_style = "dashed";
  PdfAnnotation area = mark("polygon", {{100, 300}, {400, 300}, {400, 500}});
  area.label = "8032.2 mm²";
  area.perimeter_label = "1024.4 mm";
  // One label for each side, the closing one included: from (400, 500) back to (100, 300) is
  // √(300² + 200²) = 360.6.
  area.segment_labels = std::vector<std::string>{"300.0 mm", "200.0 mm", "360.6 mm"};
  // The middle point (600, 500) is the vertex. The sides to (700, 300) and (800, 500) open 63.4°,
  // so the bisector rises at 31.7°, whose cosine 0.8507 and sine 0.5257 place the probe below. The
  // sine is subtracted because y grows downwards.
  PdfAnnotation angle = mark("angle", {{700, 300}, {600, 500}, {800, 500}});
  angle.label = "63.4°";
  // The centre is (900, 700) and the radius 100, so the circle's far side is at (800, 700), away
  // from the drawn radius line.
  PdfAnnotation radius = mark("radius", {{900, 700}, {1000, 700}});
  radius.label = "R 26.5 mm";
  PdfAnnotation arc = mark("arc", {{100, 800}, {200, 700}, {300, 800}});
  arc.label = "314.2 mm";
  PdfAnnotation markup = mark("line", {{600, 100}, {900, 100}});
  markup.label = "99.9 mm";
  markup.markup = true;
  const auto annotated = write_pdf(document, std::nullopt, {}, {line, area, angle, radius, arc, markup});
  ASSERT_TRUE(annotated) << annotated.error().message();
  const fs::path out = screenshot_dir() / "measurements.pdf";
  testing::write_file(out, *annotated);
  const auto check = testing::qpdf_check(out);
  EXPECT_TRUE(check.clean) << check.report;

  const std::string words = testing::pdftotext(out);
  // The area and perimeter are given as bare values; the "A = " and "P = " in front of them are
  // put there by the writer.
  for (const char* text : {"127.0 mm", "A = 8032.2 mm²", "P = 1024.4 mm", "300.0 mm", "360.6 mm", "63.4°",
                           "R 26.5 mm", "314.2 mm"}) {
    EXPECT_NE(words.find(text), std::string::npos) << text << " in\n" << words;
  }
  EXPECT_EQ(words.find("99.9 mm"), std::string::npos) << "a markup shows no measurement";

  const auto poppler = testing::render_pdf_page(out, 1, kDpi);
  const auto mupdf = testing::render_with_mupdf(out, 1, kDpi);
  // The label is probed at pixel height 69 with a reach of 2, rows 67 to 71. The line itself lies
  // at pixel 75, so its own ink cannot pass for the label's.
  for (const auto& image : {poppler, mupdf}) {
    // The line's label stands centred over its middle, clear of the line's ends.
    EXPECT_TRUE(ink_near(image, 300 * 0.75, 92 * 0.75, 2));
    EXPECT_FALSE(ink_near(image, 150 * 0.75, 92 * 0.75, 2));
    // The angle's arc crosses its bisector 26 units from the vertex, the radius circle's far side is drawn.
    EXPECT_TRUE(ink_near(image, (600 + 26 * 0.8507) * 0.75, (500 - 26 * 0.5257) * 0.75, 2));
    // A reach of 2 is enough here because the far side lies exactly on a whole pixel, (600, 525).
    EXPECT_TRUE(ink_near(image, 800 * 0.75, 700 * 0.75, 2));
  }
}

TEST(AnnotationPeers, RealFilesKeepTheirPagesAndAnnotations) {
  REAL_FILES_OR_SKIP(real_files);
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  const fs::path dir = screenshot_dir();
  std::size_t files = 0;
  for (const auto& item : fs::directory_iterator(real_files / "pdf")) {
    const fs::path path = item.path();
    SCOPED_TRACE(path.filename().string());
    const auto bytes = read_bytes(path);
    const auto original = read_pdf(bytes, "original");
    ASSERT_TRUE(original) << original.error().message();
    // The injector is given the height as the reader sees it, in the same units as the marks'
    // points. With one height and one group, only the first page is annotated.
    const double height = original->pages[0].height;
    PdfAnnotation note = mark("text", {{40, 40}});
    note.text = "Revisto";
    const std::vector<PdfAnnotation> marks = {mark("line", {{20, 20}, {300, 20}}),
                                              mark("circle", {{200, 200}, {260, 200}}), note};
    const auto annotated = inject_annotations(bytes, {height}, {marks});
    ASSERT_TRUE(annotated) << annotated.error().message();

    // The prefix keeps these files apart from the other PDFs in the shared directory.
    const fs::path out = dir / ("real-" + path.filename().string());
    testing::write_file(out, *annotated);
    const auto check = testing::qpdf_check(out);
    EXPECT_TRUE(check.clean) << check.report;
    // Apart from the size, what pdfinfo reports about the file must be untouched by the injection.
    EXPECT_EQ(info_but_size(out), info_but_size(path));
    const auto render = testing::render_pdf_page(out, 1, kDpi);
    const auto mupdf = testing::render_with_mupdf(out, 1, kDpi);
    for (const auto& image : {render, mupdf}) {
      EXPECT_TRUE(ink_near(image, 150 * 0.75, 20 * 0.75));   // the line
      EXPECT_TRUE(ink_near(image, 260 * 0.75, 200 * 0.75));  // the circle's right end
    }
    const auto reread = read_pdf(*annotated, "annotated");
    ASSERT_TRUE(reread) << reread.error().message();
    // Annotations the file already had must still be there beside the three new ones.
    EXPECT_EQ(reread->annotations.size(), original->annotations.size() + 3);
    EXPECT_EQ(reread->pages.size(), original->pages.size());
    ++files;
  }
  // The exact number makes an empty or incomplete folder fail. A PDF added to the folder needs
  // this number changed too.
  EXPECT_EQ(files, 4u);
}

TEST(AnnotationPeers, CrossReferenceStreamsAreWrittenUncompressed) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  Page sheet;
  sheet.width = 800;
  sheet.height = 600;
  sheet.primitives.push_back(Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 1}, 10, 10, 20, 20});
  auto document = std::make_shared<Document>();
  document->pages = {sheet};
  testing::write_file(dir.path() / "plain.pdf", *write_pdf(document, std::nullopt));
  const fs::path packed = dir.path() / "packed.pdf";
  // qpdf moves objects into compressed object streams, which also calls for a cross-reference
  // stream in place of the classic table.
  ASSERT_EQ(fixtures::run_tool({"qpdf", "--object-streams=generate", (dir.path() / "plain.pdf").string(),
                                packed.string()})
                .status,
            0);
  const auto bytes = read_bytes(packed);
  // Makes sure the packing took place, or the checks on the output would pass without testing
  // anything.
  ASSERT_NE(std::string(bytes.begin(), bytes.end()).find("/ObjStm"), std::string::npos);

  const auto annotated = inject_annotations(bytes, {600}, {{mark("line", {{0, 0}, {96, 0}})}});
  ASSERT_TRUE(annotated) << annotated.error().message();
  const std::string text(annotated->begin(), annotated->end());
  // The first nine bytes are the version line, which the injection must carry over from its input.
  EXPECT_EQ(text.substr(0, 9), std::string(bytes.begin(), bytes.begin() + 9));
  EXPECT_EQ(text.find("/ObjStm"), std::string::npos);
  EXPECT_NE(text.find("/Type/XRef"), std::string::npos);
  // The widths of an entry's three fields in bytes: 1 for its type, 4 for the offset, 2 for the
  // generation.
  EXPECT_NE(text.find("/W[1 4 2]"), std::string::npos);
  // The search starts 200 bytes before the last cross-reference dictionary's type, so a filter
  // written ahead of that key is found too, while those of streams further up do not count.
  EXPECT_EQ(text.find("/FlateDecode", text.rfind("/Type/XRef") - 200), std::string::npos);
  const fs::path out = dir.path() / "annotated.pdf";
  testing::write_file(out, *annotated);
  const auto check = testing::qpdf_check(out);
  EXPECT_TRUE(check.clean) << check.report;
  const auto reread = read_pdf(*annotated, "packed");
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->annotations.size(), 1u);
}

// An encrypted file opened with its empty user password is written back decrypted: peers read its text
// and its annotations, and no encryption dictionary is left to garble them.
TEST(AnnotationPeers, EncryptedFilesAreWrittenDecrypted) {
  if (!testing::pdf_peers_available()) SKIP_OR_FAIL_UNDER_CI("PDF peer programs are not installed");
  fixtures::ScratchDir dir;
  Page sheet;
  sheet.width = 800;
  sheet.height = 600;
  // Words on the page give the peers something to read: content left encrypted would not come out
  // of pdftotext as "Planta baixa".
  Text text;
  text.text = "Planta baixa";
  text.font_family = "Arial";
  text.x = 100;
  text.y = 100;
  text.font_size = 24;
  sheet.primitives.push_back(text);
  auto document = std::make_shared<Document>();
  document->pages = {sheet};
  testing::write_file(dir.path() / "plain.pdf", *write_pdf(document, std::nullopt));
  // AES-256, and AES-128 (whose key length option comes before the end of the options).
  for (const std::vector<std::string> key : {std::vector<std::string>{"256"}, {"128", "--use-aes=y"}}) {
    const std::string bits = key[0];
    SCOPED_TRACE(bits);
    const fs::path encrypted = dir.path() / ("encrypted-" + bits + ".pdf");
    // qpdf wants the user and owner passwords first, then the key length with its own options, and
    // "--" to end them before the file names.
    std::vector<std::string> command = {"qpdf", "--encrypt", "", "dono"};
    command.insert(command.end(), key.begin(), key.end());
    command.insert(command.end(), {"--", (dir.path() / "plain.pdf").string(), encrypted.string()});
    ASSERT_EQ(fixtures::run_tool(command).status, 0);
    // No password is passed to the injector; it has to open the file by itself.
    const auto annotated = inject_annotations(read_bytes(encrypted), {600}, {{mark("line", {{0, 0}, {96, 0}})}});
    ASSERT_TRUE(annotated) << annotated.error().message();
    const fs::path out = dir.path() / ("annotated-" + bits + ".pdf");
    testing::write_file(out, *annotated);
    const auto check = testing::qpdf_check(out);
    EXPECT_TRUE(check.clean) << check.report;
    EXPECT_EQ(fixtures::run_tool({"qpdf", "--is-encrypted", out.string()}).status, 2);  // not encrypted
    EXPECT_NE(testing::pdftotext(out).find("Planta baixa"), std::string::npos);
    const auto reread = read_pdf(*annotated, "encrypted");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->annotations.size(), 1u);
  }
}

}  // namespace
}  // namespace tavro::pdf
