/*
 * Builds small documents in memory, has the DWFX writer turn them into packages, and checks the
 * parts read back through ZipArchive. The helpers at the top compose pages, texts and annotations;
 * package_of serialises and reopens a document, and part_text takes one part out as text to
 * compare. Tests that need fallback fonts call dwfx_package_bytes themselves, since package_of
 * passes no font source. Two tests write real files into a scratch directory of their own, and two
 * others check the annotation JSON text without any package. Expected part counts start from the
 * seven parts that even a document without pages has. No test depends on another.
 */
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include "converter/annotations_json.hpp"
#include "converter/fixed_page.hpp"
#include "converter/package_texts.hpp"
#include "converter/write_dwfx.hpp"
#include "core/zip/zip_archive.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/dwfx_builder.hpp"
#include "tools/fixtures/geometry_sheets.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::converter {
namespace {

// The stem is a GUID, and that decides how the font is stored: under this name its bytes are
// masked in the package, while an .odttf name without a GUID leaves them as they are.
constexpr const char* kGuidFont = "Fonts/0A8C58F0-2CC8-4969-9037-9DAAD03F8ABC.odttf";

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

Document document_of(std::vector<Page> pages) {
  Document document;
  document.pages = std::move(pages);
  return document;
}

// Both steps use EXPECT because the ASSERT macros need a function that returns void; the message
// is recorded here, before value() is called.
ZipArchive package_of(const Document& document) {
  auto bytes = dwfx_package_bytes(document);
  EXPECT_TRUE(bytes) << bytes.error();
  auto archive = ZipArchive::open_bytes(std::move(bytes).value());
  EXPECT_TRUE(archive) << archive.error().message();
  return std::move(archive).value();
}

// A missing part records a failure and gives an empty string, so the caller's comparisons still
// run and no empty result is dereferenced.
std::string part_text(ZipArchive& archive, std::string_view name) {
  auto bytes = archive.read(name);
  EXPECT_TRUE(bytes) << name;
  return bytes ? text_of(*bytes) : "";
}

// Gives bytes 3, 10, 17 and so on, wrapping at 256: i = 37 gives 262, stored as 6. As 7 is odd,
// 256 bytes pass before the pattern repeats, so shifted or masked data does not compare equal by
// chance.
std::vector<std::uint8_t> font_bytes(std::size_t size) {
  std::vector<std::uint8_t> font(size);
  for (std::size_t i = 0; i < size; ++i) font[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return font;
}

// An empty uri makes a text that names no font of its own. A non-empty one counts as carried only
// if the page also gets a resource of the same name, which the caller has to add.
Text text_with_font(const std::string& uri) {
  Text text;
  text.text = "A";
  text.font_family = "Arial";
  text.font_uri = uri;
  return text;
}

// The image and its resource are tied together by the shared name. The three bytes are no real
// picture, which is enough because these tests look only at part names and types.
Page image_page(const std::string& name, const std::string& mime) {
  Page page;
  page.primitives.push_back(Image{name, 0, 0, 10, 10, {}});
  page.resources.push_back({name, SharedBytes({1, 2, 3}), mime, ResourceKind::Image});
  return page;
}

AnnotationEntry line_measurement() {
  AnnotationEntry entry;
  entry.id = "a1";
  entry.mode = "line";
  entry.points = {{10, 20.5}, {110, 20.5}};
  entry.measurement = 26.5;
  entry.label = "26.50 mm";
  entry.segment_labels = std::vector<std::string>{"26.50 mm"};
  entry.scale_xaml_to_mm = 0.265;
  return entry;
}

// What zipinfo says of each entry: "name method", in archive order.
std::vector<std::string> zipinfo_entries(const std::filesystem::path& path) {
  std::vector<std::string> entries;
  // The quotes keep a path with spaces in one piece. Error output joins the same stream and is
  // then dropped by the line filter below, so a failing zipinfo gives an empty list.
  const std::string command = "zipinfo -s '" + path.string() + "' 2>&1";
  // pclose is the deleter, so the process is reaped on every way out; unique_ptr does not call it
  // when popen gave null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return entries;
  std::array<char, 4096> line{};
  while (fgets(line.data(), line.size(), pipe.get())) {
    std::string text(line.data());
    // Keeps only lines that begin with the permissions of a regular file, which drops the archive
    // heading and the closing totals.
    if (!text.starts_with("-rw")) continue;
    // permissions, version, system, size, type, method, date, time, then the name
    std::istringstream in(text);
    // The name is read with getline rather than >> because it may hold spaces; std::ws first skips
    // the padding before it, and getline also removes the newline that fgets left.
    std::string fields[8], name;
    for (std::string& field : fields) in >> field;
    std::getline(in >> std::ws, name);
    entries.push_back(name + " " + fields[5]);
  }
  return entries;
}

TEST(DwfxPackage, PartsComeInOrderDeflatedAsZipinfoShows) {
  if (std::system("command -v zipinfo >/dev/null 2>&1") != 0) SKIP_OR_FAIL_UNDER_CI("zipinfo is not installed");
  fixtures::ScratchDir dir;
  Document document;
  // The image is on the first page and the font on the second, so the expected list can show that
  // a page's resources follow that page and do not gather at the end.
  document.pages = {image_page("foto.png", "image/png"), Page{}};
  document.pages[1].primitives.push_back(text_with_font(kGuidFont));
  document.pages[1].resources.push_back({kGuidFont, SharedBytes(font_bytes(64)), "font/ttf", ResourceKind::Font});
  document.annotations = {line_measurement()};
  const auto path = dir.path() / "out.dwfx";
  ASSERT_TRUE(write_dwfx(document, path));
  // The fixed parts come first, then each page with its resources behind it, and the annotations
  // last. In zipinfo's output, defN means deflated at the normal level, so a part that was merely
  // stored would fail here too.
  const std::vector<std::string> expected = {
      "[Content_Types].xml defN",
      "_rels/.rels defN",
      "FixedDocumentSequence.fdseq defN",
      "_rels/FixedDocumentSequence.fdseq.rels defN",
      "Documents/1/FixedDocument.fdoc defN",
      "Documents/1/_rels/FixedDocument.fdoc.rels defN",
      "Documents/1/manifest.xml defN",
      "Documents/1/Pages/1.fpage defN",
      "Documents/1/Resources/Images/page1_0_foto.png defN",
      "Documents/1/Pages/2.fpage defN",
      "Documents/1/Resources/Fonts/0A8C58F0-2CC8-4969-9037-9DAAD03F8ABC.odttf defN",
      "Documents/1/annotations.json defN",
  };
  EXPECT_EQ(zipinfo_entries(path), expected);
}

// A page of tens of megabytes, written in parts on the pool and compressed in pieces as it is handed
// on, comes whole into its part.
TEST(DwfxPackage, APageWrittenInPartsComesWholeIntoItsCompressedPart) {
  const Document document = document_of({fixtures::polyline_sheet(3'000'000)});
  // As the host runs a save: in an arena of its own, a slot kept for the thread that starts it.
  tbb::task_arena arena(4, 1);
  ZipArchive archive = arena.execute([&] { return package_of(document); });
  const std::string page = part_text(archive, "Documents/1/Pages/1.fpage");
  // 32u << 20 is 33,554,432 bytes. This guards the test itself: were the sheet to come out
  // smaller, the comparison below could pass without a page of the intended size.
  EXPECT_GT(page.size(), 32u << 20);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of tens of
  // megabytes. The reference text comes from a direct call to fixed_page_xaml, outside the arena.
  EXPECT_TRUE(page == fixed_page_xaml(document.pages[0], PageResourceMap{}));
}

// Pins the base that other tests count from: seven parts, with page, image, font and annotation
// parts coming on top. The content types name only the extensions present, and the document and
// manifest elements are written with an opening and a closing tag even when they have no children.
TEST(DwfxPackage, DocumentWithoutPagesHasOnlyTheFixedParts) {
  Document document;
  ZipArchive archive = package_of(document);
  EXPECT_EQ(archive.names(), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                                      "FixedDocumentSequence.fdseq",
                                                      "_rels/FixedDocumentSequence.fdseq.rels",
                                                      "Documents/1/FixedDocument.fdoc",
                                                      "Documents/1/_rels/FixedDocument.fdoc.rels",
                                                      "Documents/1/manifest.xml"}));
  EXPECT_EQ(part_text(archive, "[Content_Types].xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
            "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
            "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
            "  <Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>\n"
            "  <Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>\n"
            "  <Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>\n"
            "</Types>\n");
  EXPECT_EQ(part_text(archive, "_rels/.rels"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
            "  <Relationship Id=\"rId1\"\n"
            "    Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\"\n"
            "    Target=\"FixedDocumentSequence.fdseq\"/>\n"
            "</Relationships>\n");
  EXPECT_EQ(part_text(archive, "Documents/1/FixedDocument.fdoc"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">\n"
            "</FixedDocument>\n");
  EXPECT_EQ(part_text(archive, "Documents/1/manifest.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Manifest xmlns=\"http://schemas.microsoft.com/xps/2005/06\">\n"
            "</Manifest>\n");
}

// Covers number and text formatting together: 420 is written without a decimal point, 297.5 keeps
// its fraction, and the ampersand in the name is escaped for XML. Page numbers in part names, ids
// and sections start at 1.
TEST(DwfxPackage, SheetsAreListedBySizeAndName) {
  Document document;
  Page page;
  page.name = "Planta & Corte";
  page.width = 420;
  page.height = 297.5;
  document.pages = {page};
  ZipArchive archive = package_of(document);
  EXPECT_NE(part_text(archive, "Documents/1/FixedDocument.fdoc")
                .find("  <PageContent Source=\"Pages/1.fpage\" Width=\"420\" Height=\"297.5\"/>\n"),
            std::string::npos);
  EXPECT_NE(part_text(archive, "Documents/1/_rels/FixedDocument.fdoc.rels")
                .find("  <Relationship Id=\"rId1\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" "
                      "Target=\"Pages/1.fpage\"/>\n"),
            std::string::npos);
  EXPECT_NE(part_text(archive, "Documents/1/manifest.xml")
                .find("  <Section name=\"page-1\" title=\"Planta &amp; Corte\"/>\n"),
            std::string::npos);
}

// Markup may be reused between sheets with the same primitives only if everything else that shapes
// it is the same as well. Here all five sheets share one primitive list, but the third has another
// width and the fourth a hidden layer, so a reuse keyed on the primitives alone would give those
// two the wrong markup.
TEST(DwfxPackage, SheetsRepeatingOneContentHaveTheMarkupEachHasAlone) {
  Page sheet;
  sheet.layers = {Layer{.name = "Cotas"}};
  for (int i = 0; i < 50; ++i) sheet.primitives.push_back(Line{{.color = {0, 0, 0, 1}, .width = 1}, 0, i, 100.5, i});
  Page wider = sheet, hidden_layer = sheet;
  wider.width += 1;
  hidden_layer.layers[0].visible = false;
  const std::vector<Page> shared = {sheet, sheet, wider, hidden_layer, sheet};
  std::vector<Page> apart = shared;
  // Copying a page shares its primitive list, so a new list is built from a copy of the elements
  // to get equal content in separate storage.
  for (Page& page : apart) page.primitives = PrimitiveList(std::vector<Primitive>(page.primitives.vector()));
  // Preconditions of the comparison: without real sharing on one side and real separation on the
  // other, both packages would take the same path and the test would prove nothing.
  ASSERT_TRUE(shared[1].primitives.shares_with(shared[4].primitives));
  ASSERT_FALSE(apart[1].primitives.shares_with(apart[4].primitives));
  ZipArchive with_shared = package_of(document_of(shared)), with_apart = package_of(document_of(apart));
  std::vector<std::string> markups;
  for (int n = 1; n <= 5; ++n) {
    const std::string name = "Documents/1/Pages/" + std::to_string(n) + ".fpage";
    markups.push_back(part_text(with_shared, name));
    EXPECT_EQ(markups.back(), part_text(with_apart, name)) << name;
  }
  // Counting from 0, sheets 0, 1 and 4 are identical, 2 is the wider one and 3 has the hidden
  // layer. Sheet 4 must match sheet 0 although two different sheets come between them.
  EXPECT_EQ(markups[1], markups[0]);
  EXPECT_EQ(markups[4], markups[0]);
  EXPECT_NE(markups[2], markups[1]);
  EXPECT_NE(markups[3], markups[2]);
  EXPECT_NE(markups[3], markups[0]);
}

// Sheets repeating one content share what the package plans for them, except image parts, which are
// named by sheet: the package is the one of the same sheets held apart, part for part.
TEST(DwfxPackage, SheetsSharingContentGiveThePackageOfTheSameSheetsApart) {
  // Answers every family with the same font, since what matters here is only that sharing does not
  // change the outcome.
  const FallbackFonts fallbacks = [](std::string_view) -> std::optional<FallbackFont> {
    return FallbackFont{"Face.ttf", SharedBytes(std::vector<std::uint8_t>(48, 'R'))};
  };
  Page with_font;
  with_font.primitives.push_back(text_with_font(kGuidFont));
  with_font.resources.push_back({kGuidFont, SharedBytes(font_bytes(64)), "font/ttf", ResourceKind::Font});
  Page with_fallback;
  with_fallback.primitives.push_back(text_with_font(""));
  // One page for each way a sheet can bring in a part: a carried font, a fallback font and an
  // image.
  const Page kinds[] = {with_font, with_fallback, image_page("foto.png", "image/png")};
  for (const Page& kind : kinds) {
    const std::vector<Page> shared = {kind, kind, kind};
    std::vector<Page> apart = shared;
    for (Page& page : apart) page.primitives = PrimitiveList(std::vector<Primitive>(page.primitives.vector()));
    auto with_shared = ZipArchive::open_bytes(dwfx_package_bytes(document_of(shared), fallbacks).value());
    auto with_apart = ZipArchive::open_bytes(dwfx_package_bytes(document_of(apart), fallbacks).value());
    ASSERT_TRUE(with_shared && with_apart);
    // The name lists must match before the parts are compared, because the loop below takes its
    // names from one archive and reads them from both.
    ASSERT_EQ(with_shared->names(), with_apart->names());
    for (const std::string& name : with_shared->names()) EXPECT_EQ(part_text(*with_shared, name), part_text(*with_apart, name)) << name;
  }
  // Image names contain the page number, so the second sheet needs a part of its own even though
  // its content is shared with the first. Reusing the first sheet's plan whole would lose this
  // part.
  auto images = ZipArchive::open_bytes(dwfx_package_bytes(document_of({kinds[2], kinds[2]})).value());
  ASSERT_TRUE(images);
  EXPECT_TRUE(images->contains("Documents/1/Resources/Images/page2_0_foto.png"));
}

// The stem is what follows the last slash, without the last extension; spaces and dots in it
// become underscores, it is cut to 60 characters, and an empty one becomes "img". The MIME type
// decides the extension before the name does, so "x.gif" with image/x-png ends in .png. With
// neither to go by, as for "dir/", the part is a .png.
TEST(DwfxPackage, ImagePartsAreNamedByPageIndexStemAndType) {
  const struct {
    std::string name, mime, part;
  } cases[] = {
      {"a/b/Foto 1.final.JPG", "", "Documents/1/Resources/Images/page1_0_Foto_1_final.jpg"},
      {"x.gif", "image/x-png", "Documents/1/Resources/Images/page1_0_x.png"},
      {"x", "image/pjpeg", "Documents/1/Resources/Images/page1_0_x.jpg"},
      {"scan.TIFF", "image/tiff", "Documents/1/Resources/Images/page1_0_scan.tiff"},
      {".png", "", "Documents/1/Resources/Images/page1_0_img.png"},
      {"dir/", "", "Documents/1/Resources/Images/page1_0_img.png"},
      {std::string(100, 'a') + ".bmp", "", "Documents/1/Resources/Images/page1_0_" + std::string(60, 'a') + ".bmp"},
  };
  for (const auto& c : cases) {
    ZipArchive archive = package_of(document_of({image_page(c.name, c.mime)}));
    // For the failure message: indices 0 to 6 are the fixed parts, 7 is the page and 8 is the
    // image.
    EXPECT_TRUE(archive.contains(c.part)) << c.name << ": " << archive.names()[8];
  }
  ZipArchive tiff = package_of(document_of({image_page("scan.TIFF", "image/tiff")}));
  const std::string types = part_text(tiff, "[Content_Types].xml");
  // A TIFF image registers both spellings of the extension, although the only image part here ends
  // in .tiff.
  EXPECT_NE(types.find("Extension=\"tif\" ContentType=\"image/tiff\""), std::string::npos);
  EXPECT_NE(types.find("Extension=\"tiff\" ContentType=\"image/tiff\""), std::string::npos);
}

// Indices follow the sorted distinct names, not the drawing order: a is 0, b is 1 and c is 2. The
// image a has no resource and so gets no part, only a note in the page markup, yet it keeps its
// index, which is why b starts at 1.
TEST(DwfxPackage, ImageIndicesCountEveryNameAndRepeatsShareOnePart) {
  Page page;
  for (const char* name : {"c", "a", "b", "c"}) page.primitives.push_back(Image{name, 0, 0, 1, 1, {}});
  for (const char* name : {"b", "c"}) page.resources.push_back({name, SharedBytes({9}), "image/png", ResourceKind::Image});
  ZipArchive archive = package_of(document_of({page}));
  EXPECT_TRUE(archive.contains("Documents/1/Resources/Images/page1_1_b.png"));
  EXPECT_TRUE(archive.contains("Documents/1/Resources/Images/page1_2_c.png"));
  // Seven fixed parts, one page and two images; c is drawn twice but stored once.
  EXPECT_EQ(archive.size(), 10u);
  const std::string fpage = part_text(archive, "Documents/1/Pages/1.fpage");
  EXPECT_NE(fpage.find("imagem em (0,0) 1×1 sem recurso"), std::string::npos);
  EXPECT_NE(fpage.find("x:Key=\"R2_1\""), std::string::npos);
}

TEST(DwfxPackage, ObfuscatedFontIsWrittenOnceAndRestoresToTheStoredData) {
  const std::vector<std::uint8_t> stored = font_bytes(100);
  Document document;
  // Each page gets its own SharedBytes made from the same data, so the single part asserted below
  // cannot come from the pages sharing one buffer.
  for (int i = 0; i < 2; ++i) {
    Page page;
    page.primitives.push_back(text_with_font(kGuidFont));
    page.resources.push_back({kGuidFont, SharedBytes(stored), "font/ttf", ResourceKind::Font});
    document.pages.push_back(page);
  }
  ZipArchive archive = package_of(document);
  const std::string part = "Documents/1/Resources/Fonts/0A8C58F0-2CC8-4969-9037-9DAAD03F8ABC.odttf";
  std::size_t copies = 0;
  // The comparison adds 1 for a match and 0 otherwise, so a part written twice under one name
  // would show as 2.
  for (const std::string& name : archive.names()) copies += name == part;
  EXPECT_EQ(copies, 1u);
  std::vector<std::uint8_t> written = *archive.read(part);
  std::vector<std::uint8_t> restored = written;
  // XOR undoes itself, so applying the key from the file name to the masked bytes must give back
  // the stored font.
  fixtures::xor_font_key(restored, "0A8C58F0-2CC8-4969-9037-9DAAD03F8ABC.odttf");
  EXPECT_EQ(restored, stored);
  // Rules out that the font was written unmasked and that the helper changed nothing, in which
  // case the check above would pass as well.
  EXPECT_NE(written, stored);
  for (const char* page : {"Documents/1/Pages/1.fpage", "Documents/1/Pages/2.fpage"}) {
    // Markup refers to parts by absolute URI with a leading slash, while archive entry names have
    // none; hence the slash added here.
    EXPECT_NE(part_text(archive, page).find("FontUri=\"/" + part + "\""), std::string::npos) << page;
  }
  EXPECT_NE(part_text(archive, "[Content_Types].xml").find("Extension=\"odttf\""), std::string::npos);
}

// The resources all claim font/ttf, so the differing type lines show that the content type follows
// the extension of the URI. "Arial.TTF" keeps its capitals in the part name but is registered
// under lower-case ttf, and .woff is typed by an Override for that one part, not by a Default for
// the extension.
TEST(DwfxPackage, FontsWithoutAGuidOrOfOtherTypesAreWrittenUnchanged) {
  const std::vector<std::uint8_t> stored = font_bytes(64);
  const struct {
    std::string uri, part, type_line;
  } cases[] = {
      {"Fonts/Arial.odttf", "Documents/1/Resources/Fonts/Arial.odttf", "Extension=\"odttf\""},
      {"Fonts/Arial.TTF", "Documents/1/Resources/Fonts/Arial.TTF", "Extension=\"ttf\" ContentType=\"application/x-font-ttf\""},
      {"f.otf", "Documents/1/Resources/Fonts/f.otf", "Extension=\"otf\" ContentType=\"application/x-font-otf\""},
      {"Fonts/f.woff", "Documents/1/Resources/Fonts/f.woff",
       "<Override PartName=\"/Documents/1/Resources/Fonts/f.woff\" ContentType=\"application/vnd.ms-opentype\"/>"},
  };
  for (const auto& c : cases) {
    Page page;
    page.primitives.push_back(text_with_font(c.uri));
    page.resources.push_back({c.uri, SharedBytes(stored), "font/ttf", ResourceKind::Font});
    ZipArchive archive = package_of(document_of({page}));
    EXPECT_EQ(*archive.read(c.part), stored) << c.uri;
    EXPECT_NE(part_text(archive, "[Content_Types].xml").find(c.type_line), std::string::npos) << c.uri;
  }
}

TEST(DwfxPackage, DifferentFontsOfOneFileNameGetTheirOwnParts) {
  Page page;
  for (const char* uri : {"A/f.ttf", "B/f.ttf"}) {
    page.primitives.push_back(text_with_font(uri));
    // The first letter of the URI serves as the whole font, 'A' or 'B', so the part contents tell
    // which font got which name.
    page.resources.push_back({uri, SharedBytes({static_cast<std::uint8_t>(uri[0])}), "font/ttf", ResourceKind::Font});
  }
  Page second = page;  // the same two fonts again: no further parts
  ZipArchive archive = package_of(document_of({page, second}));
  EXPECT_EQ(*archive.read("Documents/1/Resources/Fonts/f.ttf"), std::vector<std::uint8_t>{'A'});
  EXPECT_EQ(*archive.read("Documents/1/Resources/Fonts/f_2.ttf"), std::vector<std::uint8_t>{'B'});
  // Seven fixed parts, two pages and two fonts. Giving the second page's fonts new names would
  // raise the count.
  EXPECT_EQ(archive.size(), 11u);
  EXPECT_NE(part_text(archive, "Documents/1/Pages/2.fpage").find("FontUri=\"/Documents/1/Resources/Fonts/f_2.ttf\""),
            std::string::npos);
}

// A text whose font the document does not carry, by family or by a URI naming no resource, names the
// fallback font of its family, a part the package holds once however many families are drawn in it;
// the family is written as it is, so the package read back draws it alike. A text without any font the
// package could hold names no part: every FontUri names a part of the package.
TEST(DwfxPackage, FontsNotCarriedFallBackToOnePartPerFontOfTheirFamily) {
  const auto font = [](char letter) { return SharedBytes(std::vector<std::uint8_t>(48, static_cast<std::uint8_t>(letter))); };
  // The order of the tests matters: families starting with "Sem Fonte" get no font at all, then
  // those containing "Bold" get the bold face, and the rest get the regular one. Three families of
  // the table therefore end in one Face.ttf part.
  const FallbackFonts fallbacks = [&](std::string_view family) -> std::optional<FallbackFont> {
    if (family.starts_with("Sem Fonte")) return std::nullopt;
    if (family.find("Bold") != std::string_view::npos) return FallbackFont{"Face-Bold.ttf", font('B')};
    return FallbackFont{"Face.ttf", font('R')};
  };
  const struct {
    const char* family;
    const char* uri;
    const char* part;  // none for a text without a font
  } cases[] = {
      {"Times New Roman", "", "Documents/1/Resources/Fonts/Face.ttf"},
      {"Arial, sans-serif", "", "Documents/1/Resources/Fonts/Face.ttf"},
      {"Família Inventada", "Resources/F1.odttf", "Documents/1/Resources/Fonts/Face.ttf"},
      {"Arial Bold", "", "Documents/1/Resources/Fonts/Face-Bold.ttf"},
      {"Sem Fonte", "", nullptr},
      {"Sem Fonte Nem Recurso", "Resources/F2.odttf", nullptr},
  };
  Page page;
  for (const auto& c : cases) {
    Text text = text_with_font(c.uri);
    text.font_family = c.family;
    page.primitives.push_back(text);
  }
  auto bytes = dwfx_package_bytes(document_of({page}), fallbacks);
  ASSERT_TRUE(bytes) << bytes.error();
  auto archive = ZipArchive::open_bytes(std::move(bytes).value());
  ASSERT_TRUE(archive);
  EXPECT_EQ(*archive->read("Documents/1/Resources/Fonts/Face.ttf"), font('R').vector());
  EXPECT_EQ(*archive->read("Documents/1/Resources/Fonts/Face-Bold.ttf"), font('B').vector());
  // Seven fixed parts, one page and two faces, although six families are drawn.
  EXPECT_EQ(archive->size(), 10u);
  const std::string fixed_page = part_text(*archive, "Documents/1/Pages/1.fpage");
  for (const auto& c : cases) {
    const std::string family = "FontFamily=\"" + std::string(c.family) + "\"";
    if (c.part) {
      // The family is written directly after the FontUri, so searching for both as one string ties
      // each part to its own text; two separate searches could match different texts.
      EXPECT_NE(fixed_page.find("FontUri=\"/" + std::string(c.part) + "\" " + family), std::string::npos) << c.family;
    } else {
      // A text without a font has no FontFamily attribute either. The closing quote in the
      // searched string keeps "Sem Fonte" from matching the start of "Sem Fonte Nem Recurso".
      EXPECT_EQ(fixed_page.find(family), std::string::npos) << c.family;
    }
  }
  // Walks over every FontUri in the page, including those not in the table. The search string ends
  // in the slash, so start lands just behind it and the text up to the closing quote is an archive
  // entry name.
  for (std::size_t at = fixed_page.find("FontUri=\"/"); at != std::string::npos; at = fixed_page.find("FontUri=\"/", at + 1)) {
    const std::size_t start = at + std::string_view("FontUri=\"/").size();
    const std::string part = fixed_page.substr(start, fixed_page.find('"', start) - start);
    EXPECT_TRUE(archive->read(part)) << part;
  }
}

// Sheets naming endless families have each family's font looked up only up to a bound; past it the
// texts take the font of their generic family, in the weight their words ask for.
TEST(DwfxPackage, FallbackFontsOfEndlessFamiliesAreLookedUpUpToABound) {
  // Records each lookup in order, which lets the test check both how many were made and what was
  // asked last.
  std::vector<std::string> asked;
  const FallbackFonts fallbacks = [&](std::string_view family) -> std::optional<FallbackFont> {
    asked.emplace_back(family);
    // The search is case-sensitive on purpose of the check below: "Família 1001 Bold" contains no
    // lower-case "bold" and gets Regular.ttf, so Bold.ttf appears only through the generic name
    // "sans-serif bold".
    return FallbackFont{family.find("bold") != std::string_view::npos ? "Bold.ttf" : "Regular.ttf",
                        SharedBytes(std::vector<std::uint8_t>(48, 1))};
  };
  Page page, second;
  // Goes 50 families past the bound, with odd numbers asking for bold, so 25 regular and 25 bold
  // families have to use the generic fonts. Both pages draw the same families.
  for (std::size_t i = 0; i < kMostLookedUpFamilies + 50; ++i) {
    Text text = text_with_font("");
    text.font_family = "Família " + std::to_string(1000 + i) + (i % 2 ? " Bold" : "");
    page.primitives.push_back(text);
    second.primitives.push_back(text);
  }
  auto bytes = dwfx_package_bytes(document_of({page, second}), fallbacks);
  ASSERT_TRUE(bytes) << bytes.error();
  // The two lookups beyond the bound are the generic ones, each made once although many texts on
  // both pages need them; the second page adds none.
  EXPECT_EQ(asked.size(), kMostLookedUpFamilies + 2);
  // Regular is asked before bold because the first family past the bound has an even number. This
  // order holds only while kMostLookedUpFamilies is even.
  EXPECT_EQ(asked[asked.size() - 2], "sans-serif");
  EXPECT_EQ(asked.back(), "sans-serif bold");
  auto archive = ZipArchive::open_bytes(std::move(bytes).value());
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->read("Documents/1/Resources/Fonts/Regular.ttf"));
  EXPECT_TRUE(archive->read("Documents/1/Resources/Fonts/Bold.ttf"));
  for (const char* fixed_page : {"Documents/1/Pages/1.fpage", "Documents/1/Pages/2.fpage"}) {
    const std::string xaml = part_text(*archive, fixed_page);
    EXPECT_EQ(xaml.find("FontUri=\"/fonts/"), std::string::npos) << fixed_page;
    // This family is i = 299, an odd number and so bold. It has to exist and to lie past the
    // bound, which holds while kMostLookedUpFamilies is between 250 and 299; changing the constant
    // beyond that means choosing another family here.
    EXPECT_NE(xaml.find("FontUri=\"/Documents/1/Resources/Fonts/Bold.ttf\" FontFamily=\"Família 1299 Bold\""),
              std::string::npos);
  }
}

// Fixes key order, two-space indentation and number form: whole doubles keep a ".0", so 10 becomes
// 10.0, while the page index is a plain integer. Optional fields that were not set are left out,
// and no newline follows the closing bracket.
TEST(DwfxPackage, AnnotationsPartMatchesTheStoredFormByteForByte) {
  EXPECT_EQ(annotations_json_text({line_measurement()}),
            "[\n"
            "  {\n"
            "    \"id\": \"a1\",\n"
            "    \"mode\": \"line\",\n"
            "    \"pageIndex\": 0,\n"
            "    \"points\": [\n"
            "      {\n"
            "        \"x\": 10.0,\n"
            "        \"y\": 20.5\n"
            "      },\n"
            "      {\n"
            "        \"x\": 110.0,\n"
            "        \"y\": 20.5\n"
            "      }\n"
            "    ],\n"
            "    \"measurement\": 26.5,\n"
            "    \"label\": \"26.50 mm\",\n"
            "    \"segmentLabels\": [\n"
            "      \"26.50 mm\"\n"
            "    ],\n"
            "    \"scaleXamlToMm\": 0.265\n"
            "  }\n"
            "]");
}

// Separates unset from empty or false: bare leaves the optional fields unset and they are omitted,
// while flags sets an empty label list and a false fill, and both are written.
TEST(DwfxPackage, AnnotationFieldsAreWrittenAsHeld) {
  AnnotationEntry bare;
  bare.id = "b";
  bare.mode = "text";
  bare.label = "linha\n\"x\" é m² \x01";
  // JSON has no NaN, so null is expected in its place. The label above mixes characters that need
  // escaping (newline, quotes, control character 1) with accented ones that stay as UTF-8.
  bare.measurement = std::numeric_limits<double>::quiet_NaN();
  AnnotationEntry flags = bare;
  flags.measurement = 0;
  flags.segment_labels = std::vector<std::string>{};
  flags.filled = false;
  const std::string text = annotations_json_text({bare, flags});
  // The match runs to the closing brace right after the label, which also proves that no optional
  // field follows it in the first entry.
  EXPECT_NE(text.find("    \"points\": [],\n    \"measurement\": null,\n"
                      "    \"label\": \"linha\\n\\\"x\\\" é m² \\u0001\"\n  },\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    \"measurement\": 0.0,\n"), std::string::npos);
  EXPECT_NE(text.find("    \"segmentLabels\": [],\n"), std::string::npos);
  EXPECT_NE(text.find("    \"filled\": false\n  }\n]"), std::string::npos);
  EXPECT_EQ(text.find("\"color\""), std::string::npos);
}

// The json extension is registered only together with the part that needs it. The same document is
// packaged before and after an annotation is added, so nothing else can cause the difference.
TEST(DwfxPackage, NoAnnotationsMeansNoAnnotationsPartAndNoJsonType) {
  Document document;
  document.pages = {Page{}};
  ZipArchive without = package_of(document);
  EXPECT_FALSE(without.contains("Documents/1/annotations.json"));
  EXPECT_EQ(part_text(without, "[Content_Types].xml").find("json"), std::string::npos);
  document.annotations = {line_measurement()};
  ZipArchive with = package_of(document);
  EXPECT_EQ(with.names().back(), "Documents/1/annotations.json");
  EXPECT_NE(part_text(with, "[Content_Types].xml").find("Extension=\"json\" ContentType=\"application/json\""),
            std::string::npos);
}

TEST(DwfxPackage, WritingReplacesTheFileOnlyWhenComplete) {
  fixtures::ScratchDir dir;
  const auto path = dir.write("old.dwfx", std::string_view("old"));
  Document document;
  document.pages = {Page{}};
  ASSERT_TRUE(write_dwfx(document, path));
  // The old content was the text "old", which is no archive, so opening succeeds only if the file
  // was really replaced.
  EXPECT_TRUE(ZipArchive::open_file(path));
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

  // The folder "no" does not exist and the writer is expected not to create it, but to return an
  // error with a message.
  const auto missing_folder = write_dwfx(document, dir.path() / "no" / "such.dwfx");
  ASSERT_FALSE(missing_folder);
  EXPECT_FALSE(missing_folder.error().empty());
  // Here the target is an existing directory, which a file cannot replace, so the write has to
  // report failure.
  EXPECT_FALSE(write_dwfx(document, dir.path()));
}

}  // namespace
}  // namespace tavro::converter
