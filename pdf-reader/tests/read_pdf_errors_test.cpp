/*
 * Builds small PDFs in memory, damages most of them and compares the text from read_error_text
 * with the error expected, or with "ok" where the file should still read. file_with lays out five
 * numbered objects, so a case can replace the catalog, trailer or page tree, or point a reference
 * at object 5 (wrong type) or 9 (absent). The later tests cut finished files by bytes: some cuts
 * end in an error, others must read because the objects can be found again.
 */
#include <gtest/gtest.h>

#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::PdfFileBuilder;
using testing::read_error_text;

// Object 1 is the catalog, object 2 a sound page tree with one page (object 3), 4 a group, 5 the
// integer 7; trailer is the trailer's entries.
std::vector<std::uint8_t> file_with(const std::string& catalog, const std::string& trailer = "/Root 1 0 R",
                                    const std::string& pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>") {
  // The order of the add calls gives the objects their numbers, and the references and expected
  // texts below rely on it. A new object belongs after the 7, and number 9 must stay free, since
  // the cases use 9 0 R as a reference to nothing.
  PdfFileBuilder builder;
  builder.add(catalog);
  builder.add(pages);
  builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  builder.add("<< /Type /OCG /Name (Paredes) >>");
  builder.add("7");
  builder.set_trailer(trailer);
  return builder.build();
}

// Empty entries give a sound catalog. Cases that break /Pages write out the whole catalog instead,
// because /Pages 2 0 R is fixed here.
std::string catalog_with(const std::string& entries) { return "<< /Type /Catalog /Pages 2 0 R " + entries + " >>"; }

TEST(PdfReadErrors, EveryConstructionSiteGivesItsText) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  // The trailing space keeps the key apart from a value that starts with a digit: without it, 9 0
  // R would turn the key into the name /OCProperties9.
  const std::string oc = "/OCProperties ";
  // In "only broken kids" the root lists itself and an absent object; both are passed over, so the
  // error is a document without pages, not a dangling reference. The last case fixes the order of
  // the checks: when a group and the page tree are both broken, the group is reported.
  const Case cases[] = {
      {"sound", file_with(catalog_with("")), "ok"},
      {"no Root", file_with(catalog_with(""), "/Info 4 0 R"), "PDF malformado: trailer sem /Root"},
      {"Root in place", file_with(catalog_with(""), "/Root << /Type /Catalog /Pages 2 0 R >>"),
       "PDF malformado: trailer sem /Root"},
      {"Root dangling", file_with(catalog_with(""), "/Root 9 0 R"),
       "PDF malformado: catalog ilegível: object (9, 0) not found"},
      {"Root not a dictionary", file_with(catalog_with(""), "/Root 5 0 R"),
       "PDF malformado: catalog não é dicionário: wrong type: expected dictionary, found integer 7"},
      {"OCProperties a name", file_with(catalog_with(oc + "/X")), "PDF malformado: esperava dict, recebido /X"},
      {"OCProperties dangling", file_with(catalog_with(oc + "9 0 R")),
       "PDF malformado: ref (9, 0): object (9, 0) not found"},
      {"OCProperties an integer", file_with(catalog_with(oc + "5 0 R")),
       "PDF malformado: ref (5, 0) não é dict: wrong type: expected dictionary, found integer 7"},
      {"D an array", file_with(catalog_with(oc + "<< /OCGs [4 0 R] /D [1] >>")),
       "PDF malformado: esperava dict, recebido [ 1 ]"},
      {"OCGs a name", file_with(catalog_with(oc + "<< /OCGs /Foo >>")),
       "PDF malformado: esperava array, recebido /Foo"},
      {"OCGs dangling", file_with(catalog_with(oc + "<< /OCGs 9 0 R >>")),
       "PDF malformado: ref (9, 0): object (9, 0) not found"},
      {"OCGs an integer", file_with(catalog_with(oc + "<< /OCGs 5 0 R >>")),
       "PDF malformado: ref (5, 0) não é array: wrong type: expected array, found integer 7"},
      {"group dangling", file_with(catalog_with(oc + "<< /OCGs [4 0 R 9 0 R] >>")),
       "Estrutura OCG malformada: OCG (9, 0): object (9, 0) not found"},
      {"group an integer", file_with(catalog_with(oc + "<< /OCGs [5 0 R] >>")),
       "Estrutura OCG malformada: OCG (5, 0) não é dict: wrong type: expected dictionary, found integer 7"},
      {"no Pages", file_with("<< /Type /Catalog >>"), "PDF malformado: /Catalog sem /Pages: key /Pages not found"},
      {"Pages in place", file_with("<< /Type /Catalog /Pages << /Kids [] >> >>"),
       "PDF malformado: /Catalog sem /Pages: wrong type: expected reference, found dictionary << /Kids [ ] >>"},
      {"page root dangling", file_with("<< /Type /Catalog /Pages 9 0 R >>"),
       "Erro de parsing PDF (qpdf): object (9, 0) not found"},
      {"page root an integer", file_with("<< /Type /Catalog /Pages 5 0 R >>"),
       "PDF malformado: page node (5, 0): wrong type: expected dictionary, found integer 7"},
      {"root without Kids", file_with(catalog_with(""), "/Root 1 0 R", "<< /Type /Pages /Count 0 >>"),
       "PDF malformado: /Pages (2, 0) sem /Kids válido: key /Kids not found"},
      {"root Kids dangling", file_with(catalog_with(""), "/Root 1 0 R", "<< /Type /Pages /Kids 9 0 R >>"),
       "PDF malformado: /Pages (2, 0) sem /Kids válido: object (9, 0) not found"},
      {"root Kids a name", file_with(catalog_with(""), "/Root 1 0 R", "<< /Type /Pages /Kids /K >>"),
       "PDF malformado: /Pages (2, 0) sem /Kids válido: wrong type: expected array, found name /K"},
      {"no page", file_with(catalog_with(""), "/Root 1 0 R", "<< /Type /Pages /Kids [] /Count 0 >>"),
       "PDF malformado: documento sem páginas"},
      {"only broken kids", file_with(catalog_with(""), "/Root 1 0 R", "<< /Type /Pages /Kids [2 0 R 9 0 R] >>"),
       "PDF malformado: documento sem páginas"},
      {"group and page tree both broken",
       file_with(catalog_with(oc + "<< /OCGs [9 0 R] >>"), "/Root 1 0 R", "<< /Type /Pages >>"),
       "Estrutura OCG malformada: OCG (9, 0): object (9, 0) not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_error_text(c.bytes), c.text);
  }
}

TEST(PdfReadErrors, FilesThatDoNotLoadAreParseErrors) {
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // with this prefix; what follows it is left open.
  const std::string prefix = "Erro de parsing PDF (qpdf): ";
  const std::string not_pdf = "PK\x03\x04 this is a zip, not a drawing";
  EXPECT_EQ(read_error_text({not_pdf.begin(), not_pdf.end()}).rfind(prefix, 0), 0u);
  EXPECT_EQ(read_error_text({}).rfind(prefix, 0), 0u);

  const auto whole = file_with(catalog_with(""));
  // The catalog's text alone is 34 characters, so 20 bytes cannot hold it and there is nothing to
  // rebuild from, unlike the cuts in the next test.
  const std::vector<std::uint8_t> header_only(whole.begin(), whole.begin() + 20);
  EXPECT_EQ(read_error_text(header_only).rfind(prefix, 0), 0u) << read_error_text(header_only);
}

TEST(PdfReadErrors, FilesCutShortAreRebuiltFromTheirObjects) {
  const auto whole = file_with(catalog_with(""));
  // Cut inside the cross-reference table and inside the trailer: every object is still there.
  const std::size_t xref = std::string(whole.begin(), whole.end()).find("xref");
  // find stops at the table's own keyword, because startxref comes later in the file.
  for (const std::size_t keep : {xref + 30, whole.size() - 40}) {
    SCOPED_TRACE(keep);
    const std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + static_cast<long>(keep));
    EXPECT_EQ(read_error_text(truncated), "ok");
  }
  // Objects packed into an object stream, its cross-reference stream cut off before its end.
  testing::QpdfRewrite with_object_streams;
  with_object_streams.object_streams = true;
  const auto packed = testing::rewrite_with_qpdf(whole, with_object_streams);
  const std::size_t xref_stream = std::string(packed.begin(), packed.end()).rfind("/XRef");
  // Adding 60 to npos would wrap round to 59 and cut the file near its start, so the test stops
  // here if the rewrite wrote no cross-reference stream.
  ASSERT_NE(xref_stream, std::string::npos);
  const std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + static_cast<long>(xref_stream + 60));
  EXPECT_EQ(read_error_text(cut), "ok");
  // Cut before the page object: nothing to show.
  const std::size_t page = std::string(whole.begin(), whole.end()).find("3 0 obj");
  // The catalog and page tree survive this cut, but /Kids still names object 3, which is gone.
  // That kid is left out, so the error is about missing pages and not about parsing.
  const std::vector<std::uint8_t> no_page(whole.begin(), whole.begin() + static_cast<long>(page));
  EXPECT_EQ(read_error_text(no_page), "PDF malformado: documento sem páginas");
}

}  // namespace
}  // namespace tavro::pdf_reader
