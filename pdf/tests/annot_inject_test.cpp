/*
 * Pins down the bytes inject_annotations adds to a finished PDF. Each test exports two small
 * sheets, or takes bytes that are no PDF, injects annotations grouped by page, and looks at the
 * result as text. Object numbers are checked relative to the highest one in the exported file, so
 * the tests do not depend on how many objects write_pdf makes. The cases where nothing is added,
 * where a page is skipped and where loading fails have tests of their own.
 */
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annot/inject.hpp"
#include "pdf/annotate.hpp"
#include "pdf/document.hpp"

namespace tavro::pdf {
namespace {

// One short stroke gives the page some content. Sizes are in page units, 0.75 of a point each in
// the expected PDF text.
Page blank_sheet(double width, double height) {
  Page page;
  page.width = width;
  page.height = height;
  page.primitives.push_back(Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 1}, 10, 10, 20, 20});
  return page;
}

std::vector<Page> two_sheets() { return {blank_sheet(1000, 800), blank_sheet(600, 400)}; }

std::vector<std::uint8_t> exported(const std::vector<Page>& pages) {
  auto document = std::make_shared<Document>();
  document->pages = pages;
  auto pdf = write_pdf(document, std::nullopt);
  EXPECT_TRUE(pdf) << pdf.error().message();
  return std::move(pdf).value();
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The highest object number of a file with a classic trailer: its Size less one.
unsigned highest_object(const std::string& pdf) {
  std::smatch match;
  // The search starts at the last "trailer", so an earlier /Size is not picked up. Without that
  // word substr throws, so the file must not use a cross-reference stream.
  const auto tail = pdf.substr(pdf.rfind("trailer"));
  EXPECT_TRUE(std::regex_search(tail, match, std::regex(R"(/Size (\d+))")));
  return static_cast<unsigned>(std::stoul(match[1])) - 1;
}

// Object n's text up to its endobj.
std::string object_text(const std::string& pdf, unsigned n) {
  // The leading newline keeps a search for object 2 from stopping at "12 0 obj". The newline
  // before endobj stays in the returned text, which is why the whole objects expected below end in
  // one.
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  const std::size_t at = pdf.find(head);
  if (at == std::string::npos) return "(missing)";
  const std::size_t end = pdf.find("endobj", at);
  return pdf.substr(at + head.size(), end - at - head.size());
}

std::string ref(unsigned n) { return std::to_string(n) + " 0 R"; }

PdfAnnotation on_sheet(std::size_t sheet, std::string mode, std::vector<AnnotationPoint> points) {
  PdfAnnotation a;
  a.page_index = sheet;
  a.mode = std::move(mode);
  a.points = std::move(points);
  return a;
}

PdfAnnotation note(std::size_t sheet, std::string words) {
  PdfAnnotation a = on_sheet(sheet, "text", {{50, 50}});
  a.text = std::move(words);
  return a;
}

// The annotations injected into the export of two_sheets(), each on its sheet's page.
Result<std::vector<std::uint8_t>, PdfExportError> injected(const std::vector<std::uint8_t>& pdf,
                                                           std::vector<PdfAnnotation> annotations) {
  // 800 and 400 are the heights of the two sheets. PDF measures y from the bottom, so a wrong
  // height here would shift the marks up or down.
  return inject_annotations(pdf, {800, 400}, annotations_by_page({0, 1}, std::move(annotations)));
}

TEST(AnnotationInjection, NothingToAddGivesTheSameBytes) {
  const auto pages = two_sheets();
  const auto pdf = exported(pages);
  // Annotations only of sheets outside the selection reach the file as empty groups.
  const auto annotated = injected(pdf, {on_sheet(2, "line", {{0, 0}, {9, 9}})});
  ASSERT_TRUE(annotated);
  EXPECT_EQ(*annotated, pdf);
  EXPECT_EQ(*injected(pdf, {}), pdf);
  // Not even a file that is no PDF is looked at.
  const std::vector<std::uint8_t> junk = {'j', 'u', 'n', 'k'};
  // With one empty group the junk comes back as it was. The last test passes a group with a note
  // in it, and there such bytes must fail.
  EXPECT_EQ(*inject_annotations(junk, {100}, {{}}), junk);
}

TEST(AnnotationInjection, ObjectsNumberedOnFromTheHighest) {
  const auto pages = two_sheets();
  const auto pdf = exported(pages);
  const std::string before = text_of(pdf);
  const unsigned n = highest_object(before);

  // 96 units are 72 points, and y 0 on a sheet 800 units high is y 600 in the PDF.
  const auto one = injected(pdf, {on_sheet(0, "line", {{0, 0}, {96, 0}})});
  ASSERT_TRUE(one) << one.error().message();
  const std::string line = text_of(*one);
  EXPECT_EQ(line.rfind("%PDF-1.5\n", 0), 0u);
  // The box leaves 1.5625 around the line, which is half the 1.125 stroke plus 1. Length counts
  // the four lines of the stream, 8 + 8 + 21 + 35 = 72 bytes; the newline before endstream is not
  // part of it.
  EXPECT_EQ(object_text(line, n + 1),
            "<</Type /XObject/Subtype /Form/FormType 1/BBox [-1.5625 598.4375 73.5625 601.5625]"
            "/Matrix [1 0 0 1 0 0]/Resources <<>>/Length 72>>\nstream\n"
            "1.125 w\n1 J 1 j\n0.862 0.149 0.149 RG\n0.000 600.000 m 72.000 600.000 l S\n\nendstream\n");
  // Rect equals the form's BBox and the Matrix is the identity, so the appearance is shown
  // unscaled in its place.
  EXPECT_NE(object_text(line, n + 2).find("/Rect [-1.5625 598.4375 73.5625 601.5625]/AP <</N " + ref(n + 1) + ">>>>"),
            std::string::npos);
  EXPECT_EQ(object_text(line, n + 3), "(missing)");
  EXPECT_NE(line.find("/Annots [" + ref(n + 2) + "]"), std::string::npos);
  EXPECT_EQ(highest_object(line), n + 2);

  // A text and a filled circle on the first page, a text on the second: the font and the fill state
  // come when first needed and are shared.
  PdfAnnotation circle = on_sheet(0, "circle", {{200, 200}, {240, 200}});
  circle.filled = true;
  // Numbers after n go: 1 font, 2 and 3 the first text's form and annotation, 4 fill state, 5 and
  // 6 the circle's, 7 and 8 the second text's. The second text reuses font n + 1, so it takes two
  // numbers and not three.
  const auto three = injected(pdf, {note(0, "Olá"), circle, note(1, "Fim")});
  ASSERT_TRUE(three) << three.error().message();
  const std::string mixed = text_of(*three);
  EXPECT_EQ(object_text(mixed, n + 1),
            "<</Type /Font/Subtype /Type1/BaseFont /Helvetica/Encoding /WinAnsiEncoding>>\n");
  EXPECT_NE(object_text(mixed, n + 2).find("/Resources <</Font <</Helv " + ref(n + 1) + ">>>>"), std::string::npos);
  EXPECT_NE(object_text(mixed, n + 3).find("/Subtype /FreeText"), std::string::npos);
  EXPECT_EQ(object_text(mixed, n + 4), "<</Type /ExtGState/ca 0.18/CA 1>>\n");
  EXPECT_NE(object_text(mixed, n + 5).find("/Resources <</ExtGState <</GSa " + ref(n + 4) + ">>>>"),
            std::string::npos);
  EXPECT_NE(object_text(mixed, n + 6).find("/Subtype /Circle"), std::string::npos);
  EXPECT_NE(object_text(mixed, n + 7).find("/Resources <</Font <</Helv " + ref(n + 1) + ">>>>"), std::string::npos);
  // The note is UTF-16 with the byte order mark FEFF first: F is 0046, i is 0069, m is 006D.
  EXPECT_NE(object_text(mixed, n + 8).find("/Contents <FEFF00460069006D>"), std::string::npos);
  EXPECT_NE(mixed.find("/Annots [" + ref(n + 3) + " " + ref(n + 6) + "]"), std::string::npos);
  EXPECT_NE(mixed.find("/Annots [" + ref(n + 8) + "]"), std::string::npos);

  // A page that has annotations keeps them, the new ones after.
  const auto again = injected(*one, {on_sheet(0, "arrow", {{0, 0}, {50, 50}})});
  ASSERT_TRUE(again);
  EXPECT_NE(text_of(*again).find("/Annots [" + ref(n + 2) + " " + ref(n + 4) + "]"), std::string::npos);
}

TEST(AnnotationInjection, PagesWithoutAHeightOrAGroupAreLeftAlone) {
  const auto pdf = exported(two_sheets());
  const unsigned n = highest_object(text_of(pdf));
  const auto line = on_sheet(0, "line", {{0, 0}, {10, 0}});
  // The first page has no height, the second has no group; a mode without a form is left out.
  const auto skipped = inject_annotations(pdf, {0}, {{line}, {line}});
  ASSERT_TRUE(skipped);
  EXPECT_EQ(highest_object(text_of(*skipped)), n);
  // Here the heights are complete and the groups stop after the first page. The "rect" uses up no
  // object number, so the line's form and annotation are n + 1 and n + 2.
  const auto partly = inject_annotations(pdf, {800, 400}, {{on_sheet(0, "rect", {{0, 0}, {5, 5}}), line}});
  ASSERT_TRUE(partly);
  EXPECT_EQ(highest_object(text_of(*partly)), n + 2);
}

TEST(AnnotationInjection, UnreadableBytesFailWithTheLoadingStep) {
  const std::vector<std::uint8_t> junk = {'n', 'o', ' ', 'p', 'd', 'f'};
  const auto result = inject_annotations(junk, {100}, {{note(0, "x")}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), PdfExportError::Kind::Annotations);
  // Only the start of the message is compared, since what follows the step's name comes from the
  // loader.
  EXPECT_EQ(result.error().message().rfind("Erro a injectar anotações /Annot: leitura do PDF: ", 0), 0u)
      << result.error().message();
}

}  // namespace
}  // namespace tavro::pdf
