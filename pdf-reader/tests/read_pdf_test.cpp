/*
 * Writes PDFs in memory, reads them and checks the resulting Document: page names, sizes, layers,
 * annotations, producer text and drawn content. Several tests read the same content along two
 * routes, such as lazily and at once, or plain and encrypted, and require equal results. Others go
 * up to a limit and then past it, to see when a document is marked truncated.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/model/page_source.hpp"
#include "pdf-reader/page_tree.hpp"
#include "pdf-reader/page_content.hpp"
#include "pdf-reader/read_pdf.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::pdf_ref;
using fixtures::pdf_with_pages;
using fixtures::PdfFileBuilder;
using testing::read_document;

// Paredes stays visible, and Portas, listed under /OFF, is hidden. The numbers 10 and 11 hold
// because document_bytes places the groups there.
const std::string kTwoGroups =
    "/OCProperties << /OCGs [10 0 R 11 0 R] /D << /OFF [11 0 R] >> >>";

// Pages as pdf_with_pages makes them, then objects 10 and 11 as the groups Paredes and Portas, then
// the Info dictionary when one is given.
std::vector<std::uint8_t> document_bytes(const std::vector<std::string>& pages, const std::string& catalog = "",
                                         const std::string& info = "") {
  PdfFileBuilder builder;
  // These two calls take numbers 1 and 2 for the catalog and page tree. Both are filled in later,
  // since /Kids can be written only when the page numbers are known.
  builder.reserve();
  builder.reserve();
  std::string kids;
  for (const std::string& entries : pages) {
    // The entries come after the default /MediaBox, so a box among them repeats the key and is the
    // one that counts, as SizesAndRotation expects.
    kids += pdf_ref(builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + entries + " >>")) + " ";
  }
  // Uses up numbers until 9 is taken, so that the groups get 10 and 11. A single page is object 3,
  // and 4 to 9 are reserved here. Six pages are the most that fit: a seventh would take 9, the
  // loop would reserve 10, and the groups would move to 11 and 12.
  while (builder.reserve() < 9) {
  }
  builder.add("<< /Type /OCG /Name (Paredes) >>");
  builder.add("<< /Type /OCG /Name (Portas) >>");
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>");
  builder.set(2, "<< /Type /Pages /Kids [" + kids + "] >>");
  std::string trailer = "/Root 1 0 R";
  if (!info.empty()) trailer += " /Info " + pdf_ref(builder.add(info));
  builder.set_trailer(trailer);
  return builder.build();
}

TEST(ReadPdf, DocumentAndSheetMembers) {
  const Document document = read_document(document_bytes({""}, "", "<< /Producer (AutoCAD PDF) >>"), "Planta");
  EXPECT_EQ(document.source_format, SourceFormat::Pdf);
  EXPECT_TRUE(document.metadata.properties.empty());
  EXPECT_EQ(document.metadata.title, "Planta");
  EXPECT_EQ(document.metadata.source_product_vendor, "AutoCAD PDF");
  EXPECT_FALSE(document.metadata.author || document.metadata.description || document.metadata.creation_date);
  EXPECT_TRUE(document.signatures.empty());
  ASSERT_EQ(document.pages.size(), 1u);
  const Page& page = document.pages[0];
  EXPECT_EQ(page.name, "Planta");
  EXPECT_TRUE(page.layers.empty() && page.primitives.empty() && page.markups.empty() && page.layer_refs.empty());
  // Points at 72 to the inch become pixels at 96: 612 * 96 / 72 = 816, and 792 gives 1056.
  EXPECT_EQ(page.width, 816);
  EXPECT_EQ(page.height, 1056);
  EXPECT_EQ(page.plot_scale, 1.0);
  EXPECT_EQ(page.paper_unit, PaperUnit::Pixel);
}

TEST(ReadPdf, NamesAndLayersFollowTheGroups) {
  const Document document = read_document(document_bytes({"", "", ""}, kTwoGroups), "Planta");
  ASSERT_EQ(document.pages.size(), 3u);
  EXPECT_EQ(document.pages[0].name, "Planta — Página 1");
  EXPECT_EQ(document.pages[2].name, "Planta — Página 3");
  for (const Page& page : document.pages) {
    ASSERT_EQ(page.layers.size(), 2u);
    EXPECT_EQ(page.layers[0].name, "Paredes");
    EXPECT_TRUE(page.layers[0].visible);
    EXPECT_EQ(page.layers[1].name, "Portas");
    EXPECT_FALSE(page.layers[1].visible);
    EXPECT_FALSE(page.layers[1].color);
  }
  // Without groups the first page keeps the bare title, whereas the document above numbers its
  // first page too.
  const Document plain = read_document(document_bytes({"", ""}), "Corte");
  EXPECT_EQ(plain.pages[0].name, "Corte");
  EXPECT_EQ(plain.pages[1].name, "Corte — Página 2");
}

TEST(ReadPdf, SizesAndRotation) {
  struct Case {
    std::string entries;
    double width, height;
  };
  // A box counts by its extent, not its corner: 712 - 100 = 612 and 892 - 100 = 792 give the
  // default size. Odd quarter turns swap the sides, and 450 degrees is one full turn plus 90.
  const Case cases[] = {
      {"/MediaBox [0 0 595.28 841.89]", 595.28 * 96 / 72, 841.89 * 96 / 72},
      {"/MediaBox [100 100 712 892]", 816, 1056},
      {"/Rotate 90", 1056, 816},
      {"/Rotate 180", 816, 1056},
      {"/Rotate 270", 1056, 816},
      {"/Rotate 450", 1056, 816},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const Document document = read_document(document_bytes({c.entries}));
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_NEAR(document.pages[0].width, c.width, 1e-9);
    EXPECT_NEAR(document.pages[0].height, c.height, 1e-9);
  }
}

TEST(ReadPdf, ProducerTexts) {
  struct Case {
    std::string info;
    std::optional<std::string> producer;
  };
  // The hex string starts with the mark FEFF and so is UTF-16: 00C7 00E3 006F. Octal 351 is the
  // single byte E9, which becomes C3 A9 in UTF-8. A name in place of a string gives no value.
  const Case cases[] = {
      {"<< /Producer (Revit) >>", "Revit"},
      {"<< /Producer <FEFF00C700E3006F> >>", "\xC3\x87\xC3\xA3o"},
      {"<< /Producer (Caf\\351) >>", "Caf\xC3\xA9"},
      {"<< /Producer /Name >>", std::nullopt},
      {"<< /Title (x) >>", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    EXPECT_EQ(read_document(document_bytes({""}, "", c.info)).metadata.source_product_vendor, c.producer);
  }
  // An Info dictionary written in place is not read.
  PdfFileBuilder builder;
  const auto bytes = pdf_with_pages(builder, {""});
  std::string text(bytes.begin(), bytes.end());
  // The trailer lies behind the objects and the cross-reference table, so the insertion leaves
  // their recorded offsets right.
  text.replace(text.find("/Root"), 5, "/Info << /Producer (X) >> /Root");
  EXPECT_FALSE(read_document({text.begin(), text.end()}).metadata.source_product_vendor);
}

// Pages 1 and 3 draw the same content stream; page 2 its own. Drawn on first use, pages 1 and 3 share
// one drawing, and no page is drawn before it is asked for.
TEST(ReadPdf, PagesAreDrawnOnFirstUseAndPagesOfOneContentShareTheirDrawing) {
  PdfFileBuilder builder;
  const std::string shared = pdf_ref(builder.add_stream("", "0 0 m 100 100 l S"));
  const std::string own = pdf_ref(builder.add_stream("", "0 0 m 50 50 l S 0 0 m 10 0 l S"));
  const auto bytes = pdf_with_pages(builder, {"/Contents " + shared + " /Annots [<< /Subtype /Line /L [0 0 10 10] >>]",
                                              "/Contents " + own, "/Contents " + shared});
  const Document eager = read_document(bytes);
  auto lazy = read_pdf_lazily(std::make_shared<const std::vector<std::uint8_t>>(bytes), "Planta");
  ASSERT_TRUE(lazy) << lazy.error().message();
  ASSERT_EQ(lazy->pages.size(), 3u);
  EXPECT_EQ(lazy->annotations, eager.annotations);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(has_unread_content(*lazy, i));
    EXPECT_TRUE(lazy->pages[i].primitives.empty());
    EXPECT_EQ(lazy->pages[i].name, eager.pages[i].name);
    EXPECT_EQ(lazy->pages[i].width, eager.pages[i].width);
    EXPECT_EQ(lazy->pages[i].height, eager.pages[i].height);
  }
  // Filling page 3 must not fill page 1 as well, although both draw the same stream; page 1 gets
  // the shared drawing when it is filled in its turn.
  fill_page(*lazy, 2);
  EXPECT_TRUE(has_unread_content(*lazy, 0) && has_unread_content(*lazy, 1));
  fill_pages(*lazy);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Page read = lazy->pages[i];
    // The source is cleared on both copies, so that the comparison covers the other members alone.
    read.source.reset();
    Page expected = eager.pages[i];
    expected.source.reset();
    EXPECT_EQ(read, expected);
  }
  EXPECT_EQ(lazy->pages[1].primitives.size(), 2u);
  EXPECT_TRUE(lazy->pages[0].primitives.shares_with(lazy->pages[2].primitives));
  EXPECT_TRUE(eager.pages[0].primitives.shares_with(eager.pages[2].primitives));
  EXPECT_FALSE(lazy->pages[0].primitives.shares_with(lazy->pages[1].primitives));
}

TEST(ReadPdf, AnnotationsTakeTheirPageIndexAndStayUnique) {
  const std::string line = "/Annots [<< /Subtype /Line /L [0 0 10 10] >>]";
  const Document document = read_document(document_bytes({"", line, line}));
  ASSERT_EQ(document.annotations.size(), 2u);
  EXPECT_EQ(document.annotations[0].page_index, 1u);
  EXPECT_EQ(document.annotations[1].page_index, 2u);
  // Both pages hold the same annotation text, so the later id needs a suffix to stay distinct.
  EXPECT_EQ(document.annotations[1].id, document.annotations[0].id + "_p2");
}

// What a limit leaves out (annotation records past the document's limit, page content past the work
// budget) marks the document as lacking content, so that the user is told.
TEST(ReadPdf, ContentLeftOutByALimitMarksTheDocumentTruncated) {
  const auto annots = [](std::size_t count) {
    std::string text = "/Annots [";
    for (std::size_t i = 0; i < count; ++i) text += "<< /Subtype /Line /L [0 0 10 10] >> ";
    return text + "]";
  };
  const Document within = read_document(document_bytes({annots(kMaxAnnotationRecords - 2), annots(2)}));
  EXPECT_EQ(within.annotations.size(), kMaxAnnotationRecords);
  EXPECT_FALSE(within.content_truncated);

  // The first page leaves room for two records. The second brings three, so one is dropped, and so
  // is the third page's: the last record kept is on page index 1.
  const Document past = read_document(document_bytes({annots(kMaxAnnotationRecords - 2), annots(3), annots(1)}));
  ASSERT_EQ(past.annotations.size(), kMaxAnnotationRecords);
  EXPECT_EQ(past.annotations.back().page_index, 1u);
  EXPECT_TRUE(past.content_truncated);

  PdfFileBuilder builder;
  const std::string lines = pdf_ref(builder.add_stream("", "0 0 m 1 1 l S 0 0 m 2 2 l S 0 0 m 3 3 l S"));
  const auto bytes = pdf_with_pages(builder, {"/Contents " + lines});
  WorkBudget budget;
  // The stream has nine operators, m, l and S for each of three lines, so a budget of 4 runs out
  // before the end. Reading the same bytes with the default budget below shows that the budget is
  // the cause.
  budget.operations = 4;
  const auto cut = read_pdf(bytes, "Planta", budget);
  ASSERT_TRUE(cut) << cut.error().message();
  EXPECT_TRUE(cut->content_truncated);
  EXPECT_FALSE(read_document(bytes).content_truncated);
}

// A content stream decoding to more than the page's cap is read while it is decoded, up to the cap:
// what comes before the cap is drawn, and the page is marked truncated.
TEST(ReadPdf, AContentStreamPastTheCapIsDrawnUpToTheCap) {
  PdfFileBuilder builder;
  const std::string filler(std::size_t{1} << 20, ' ');
  // The shift rounds the cap down to whole MiB, and the extra filler takes the content past it: a
  // cap of 8 MiB would give nine fillers. Spaces draw nothing, so one primitive is expected.
  const std::size_t fillers = (kMaxPageContentBytes >> 20) + 1;
  const std::string stream = pdf_ref(builder.add_stream(
      "/Filter /FlateDecode", fixtures::flate_compress_repeated("0 0 m 10 10 l S\n", filler, fillers)));
  const Document document = read_document(pdf_with_pages(builder, {"/Contents " + stream}));
  EXPECT_EQ(document.pages.at(0).primitives.size(), 1u);
  EXPECT_TRUE(document.content_truncated);
}

// A large deflated content stream is inflated aside from the reader's own decoding, which a stream with
// parameters is left to: both draw the same, whole, cut short, damaged or with a wrong check sum.
TEST(ReadPdf, ALargeDeflatedContentStreamIsDrawnAsTheReaderDecodesIt) {
  std::string content;
  for (std::uint32_t i = 0; i < 30'000; ++i) {
    // The remainders scatter the coordinates so that the text compresses poorly and the deflated
    // stream stays above the 64 KiB checked below. The products fit in 32 bits: the largest is
    // 29,999 * 104,729 = 3,141,765,271.
    content += std::to_string(i * 7919 % 100'003) + " " + std::to_string(i * 104'729 % 99'991) + " m 5 5 l S\n";
  }
  const std::string whole = fixtures::flate_compress(content);
  ASSERT_GT(whole.size(), std::size_t{64} << 10);
  std::string wrong_sum = whole, damaged = whole;
  // A zlib stream ends in its Adler-32 sum, so this bit spoils the sum and leaves the data whole,
  // while the change in the middle hits the compressed data itself.
  wrong_sum.back() ^= 1;
  damaged[damaged.size() / 2] ^= 0x55;
  const std::pair<const char*, std::string> cases[] = {
      {"whole", whole},
      {"cut short", whole.substr(0, whole.size() / 3)},
      {"wrong checksum", wrong_sum},
      {"damaged", damaged}};
  const auto drawn = [](const std::string& entries, const std::string& data) {
    PdfFileBuilder builder;
    const std::string stream = pdf_ref(builder.add_stream(entries, data));
    return read_document(pdf_with_pages(builder, {"/Contents " + stream})).pages.at(0).primitives;
  };
  for (const auto& [what, data] : cases) {
    SCOPED_TRACE(what);
    const std::vector<Primitive> aside = drawn("/Filter /FlateDecode", data);
    // Two empty drawings would compare equal, so the damaged streams too must yield something
    // before the two routes are compared.
    EXPECT_FALSE(aside.empty());
    EXPECT_TRUE(aside == drawn("/Filter /FlateDecode /DecodeParms << >>", data));
  }
}

TEST(ReadPdf, EncryptionAndObjectStreams) {
  const auto plain = document_bytes({"", "/Annots [<< /Subtype /Circle /Rect [0 0 10 10] >>]"}, kTwoGroups,
                                    "<< /Producer (Plotter) >>");
  const Document expected = read_document(plain);

  const auto streams = testing::rewrite_with_qpdf(plain, {.object_streams = true});
  EXPECT_EQ(read_document(streams), expected);

  // The user password is empty here, so the file opens without one. Set to a word, as below, it
  // makes reading fail with its own message.
  const auto empty_password = testing::rewrite_with_qpdf(plain, {.object_streams = true, .encrypt = true});
  EXPECT_EQ(read_document(empty_password), expected);

  const auto protected_file = testing::rewrite_with_qpdf(plain, {.encrypt = true, .user_password = "segredo"});
  EXPECT_EQ(testing::read_error_text(protected_file), "Outro erro: PDF protegido por palavra-passe");
}

TEST(ReadPdf, APageWithoutBoxIsLeftOutAndNoneIsNamedAfterIt) {
  PdfFileBuilder builder;
  // The empty last argument leaves out the default box, so the second page has none and is
  // dropped. Numbering follows the pages kept: the third in the file becomes Página 2.
  const auto bytes = pdf_with_pages(builder, {"/MediaBox [0 0 10 10]", "", "/MediaBox [0 0 20 20]"}, "");
  const Document document = read_document(bytes, "A");
  ASSERT_EQ(document.pages.size(), 2u);
  EXPECT_EQ(document.pages[1].name, "A — Página 2");
}

}  // namespace
}  // namespace tavro::pdf_reader
