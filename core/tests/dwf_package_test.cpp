/*
 * Checks the path from a DWF file on disk to a Document: telling zip packages from older Whip!
 * files, finding sheets through the manifest or by scanning entries, decoding W2D graphics, and
 * laying out embedded images as raster sheets. Packages are built in memory by the fixtures,
 * written to a scratch folder and read with read_dwf. Later tests cover the memory budgets, the
 * storage shared by sheets of one entry, and reading content on first use, whose result must equal
 * that of reading everything at open.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "core/dwf/legacy_document.hpp"
#include "core/dwf/package.hpp"
#include "core/dwf/package_entries.hpp"
#include "core/dwf/package_properties.hpp"
#include "core/dwf/pdf_dims.hpp"
#include "core/dwf/raster_layout.hpp"
#include "core/dwf/unread_sheets.hpp"
#include "core/dwf/w2d.hpp"
#include "core/model/content_budget.hpp"
#include "core/model/page_source.hpp"
#include "core/support/byte_view.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/legacy_whip_builder.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"

namespace tavro::dwf {
namespace {

using fixtures::DwfPackageSpec;
using fixtures::DwfSectionSpec;
using fixtures::ScratchDir;
using fixtures::W2dStreamWriter;

std::vector<std::uint8_t> bytes(std::string_view text) {
  const auto span = bytes_of(text);
  return {span.begin(), span.end()};
}

// A failed read is recorded as a test failure and gives an empty Document, so the caller goes on
// without touching an error value.
Document read_ok(const std::filesystem::path& path, const ReadLimits& limits = {}) {
  auto document = read_dwf(path, limits);
  // gtest evaluates what is streamed only when the check fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(document) << document.error().message();
  return document ? std::move(document).value() : Document{};
}

// Budgets smaller than the application's, so that the tests that fill them stay quick.
const ReadLimits kSmallBudgets{.zip = {}, .document_bytes = std::uint64_t{256} << 20, .sheet_bytes = std::uint64_t{64} << 20};

// Neither image has to be decodable: the tests compare resources byte for byte.
const std::vector<std::uint8_t> kThumbnail = bytes("\x89PNG thumbnail bytes");
const std::vector<std::uint8_t> kModelImage = bytes("\xFF\xD8\xFF model image");

// Two plot sections and a model section; the second plot's graphics entry is missing.
DwfPackageSpec three_section_package() {
  DwfPackageSpec spec;
  spec.properties = {{"title", "Casa"}, {"author", "Ana"}, {"creationDate", "2024-01-02"},
                     {"sourceProductVendor", "Vendor"}, {"extra", "x"}};
  DwfSectionSpec plan;
  plan.title = "Planta";
  plan.units = " Centimeters ";
  // Two spellings of one property: the 0 is no usable scale, so the reader has to go on to the
  // second, trim it and give 2.
  plan.properties = {{"plotScale", "0"}, {"PlotScale", " 2 "}};
  plan.resources = {{"2d streaming graphics", "s1/plan.w2d", "application/x-w2d"},
                    {"thumbnail", "s1/thumb.png", "image/png"}};
  DwfSectionSpec missing;
  // A negative scale and an unknown unit are both passed over, which leaves the blank sheet with
  // scale 1 and millimetres.
  missing.properties = {{"Scale", "-1"}};
  missing.units = "furlongs";
  missing.resources = {{"2d streaming graphics", "s2/missing.w2d", ""}};
  DwfSectionSpec model;
  model.type = "com.autodesk.dwf.eModel";
  model.title = "Page 1";
  // With no role and a name ending in .bin, only the MIME type marks the first resource as
  // graphics.
  model.resources = {{"", "s3/model.bin", "application/x-w2d"}, {"", "s3/view.jpg", "image/jpeg"}};
  DwfSectionSpec other;
  // The section type decides here: the graphics entry exists and has the right role, yet a Data
  // section gives no sheet.
  other.type = "com.autodesk.dwf.Data";
  other.resources = {{"2d streaming graphics", "s1/plan.w2d", ""}};
  spec.sections = {plan, missing, model, other};
  spec.entries = {
      {"s1/plan.w2d", W2dStreamWriter().header().layer("Paredes").line(0, 0, 100, 50).end().bytes()},
      {"s1/thumb.png", kThumbnail},
      {"s3/model.bin", W2dStreamWriter().header().circle(0, 0, 10).end().bytes()},
      {"s3/view.jpg", kModelImage},
  };
  return spec;
}

TEST(DwfPackage, SectionsGiveSheetsWithNamesSizesUnitsScalesAndImages) {
  ScratchDir dir;
  const auto path = dir.write("casa.dwf", fixtures::build_dwf_package(three_section_package()));
  const Document document = read_ok(path);

  EXPECT_EQ(document.source_format, SourceFormat::Dwf);
  EXPECT_TRUE(document.signatures.empty());
  EXPECT_TRUE(document.annotations.empty());
  EXPECT_EQ(document.metadata.title, "Casa");
  EXPECT_EQ(document.metadata.author, "Ana");
  EXPECT_EQ(document.metadata.creation_date, "2024-01-02");
  EXPECT_EQ(document.metadata.source_product_vendor, "Vendor");
  EXPECT_FALSE(document.metadata.description);
  // Properties that fill a field of the metadata stay in the list too, so all five are there.
  EXPECT_EQ(document.metadata.properties.size(), 5u);

  ASSERT_EQ(document.pages.size(), 3u);
  const Page& plan = document.pages[0];
  EXPECT_EQ(plan.name, "Planta");
  // The size comes from the drawing's extent, a line from (0, 0) to (100, 50).
  EXPECT_EQ(plan.width, 100);
  EXPECT_EQ(plan.height, 50);
  ASSERT_EQ(plan.layers.size(), 1u);
  EXPECT_EQ(plan.layers[0].name, "Paredes");
  EXPECT_EQ(fixtures::layer_content(plan, "Paredes").size(), 1u);
  EXPECT_EQ(plan.paper_unit, PaperUnit::Centimeter);
  EXPECT_EQ(plan.plot_scale, 2);
  // The graphics entry is not listed as a resource of the sheet; only the image is.
  ASSERT_EQ(plan.resources.size(), 1u);
  EXPECT_EQ(plan.resources[0], (Resource{"s1/thumb.png", SharedBytes(kThumbnail), "image/png", ResourceKind::Image}));

  const Page& missing = document.pages[1];
  // A missing graphics entry does not drop the sheet. It stays as a blank page of default size,
  // named by its href because the section has no title.
  EXPECT_EQ(missing.name, "s2/missing.w2d");
  EXPECT_EQ(missing.width, 841);
  EXPECT_EQ(missing.height, 594);
  EXPECT_EQ(missing.plot_scale, 1);
  EXPECT_EQ(missing.paper_unit, PaperUnit::Millimeter);
  EXPECT_TRUE(missing.primitives.empty());
  EXPECT_TRUE(missing.resources.empty());

  const Page& model = document.pages[2];
  EXPECT_EQ(model.name, "casa");  // "Page 1" is a default name and takes the file's
  // A circle of radius 10 spans 20.
  EXPECT_EQ(model.width, 20);
  // A decoded sheet whose section names no units is in inches, unlike the blank sheet above.
  EXPECT_EQ(model.paper_unit, PaperUnit::Inch);
  ASSERT_EQ(model.resources.size(), 1u);
  EXPECT_EQ(model.resources[0].name, "s3/view.jpg");
  EXPECT_EQ(model.resources[0].data.vector(), kModelImage);
}

TEST(DwfPackage, EveryZipMethodReadsTheSame) {
  ScratchDir dir;
  const Document expected = read_ok(dir.write("casa.dwf", fixtures::build_dwf_package(three_section_package())));
  for (const auto method : fixtures::kAllZipMethods) {
    SCOPED_TRACE(static_cast<int>(method));
    // The file name must be the same as for the expected document, because the model sheet is
    // named after the file.
    const auto path = dir.write("casa.dwf", fixtures::build_dwf_package(three_section_package(), method));
    EXPECT_EQ(read_ok(path), expected);
  }
}

// Each case shows one way of finding sheets, from the manifest names through other XML entries to
// the scan of all entries; the sheet names tell which way was taken.
TEST(DwfPackage, ManifestCandidatesAndTheDirectScan) {
  const auto w2d = W2dStreamWriter().header().line(0, 0, 10, 10).end().bytes();
  DwfSectionSpec section;
  section.resources = {{"2d streaming graphics", "p.w2d", ""}};
  struct Case {
    const char* name;
    DwfPackageSpec spec;
    std::vector<std::string> sheets;
  };
  std::vector<Case> cases;
  {
    DwfPackageSpec spec;
    spec.manifest_name = "Manifest.xml";
    spec.sections = {section};
    spec.entries = {{"p.w2d", w2d}};
    cases.push_back({"the second manifest name", spec, {"p.w2d"}});
  }
  {
    DwfPackageSpec spec;
    spec.manifest_name = "";
    // Two XML entries must be passed over: readme.xml holds no Section, and dir/package.xml is not
    // at the root. The latter names q.w2d, which does not exist, so choosing it would give a
    // differently named sheet.
    spec.entries = {{"readme.xml", bytes("<Notes/>")},
                    {"dir/package.xml", bytes("<Manifest><Section><Resource href='q.w2d' role='2d streaming graphics'/></Section></Manifest>")},
                    {"package.xml", bytes("<Root><Section title='From root xml'><Resource href='p.w2d' "
                                          "role='2d streaming graphics'/></Section></Root>")},
                    {"p.w2d", w2d}};
    cases.push_back({"a root .xml entry holding a Section", spec, {"From root xml"}});
  }
  {
    DwfPackageSpec spec;
    spec.manifest_name = "";
    // The scan ignores the case of the extension and leaves out an entry that cannot be decoded,
    // where a manifest section with a missing entry would keep a blank sheet.
    spec.entries = {{"pages/plan.w2d", w2d}, {"pages/broken.w2d", bytes("short")}, {"pages/PLAN2.W2D", w2d}};
    cases.push_back({"no manifest: every W2D entry", spec, {"pages/plan.w2d", "pages/PLAN2.W2D"}});
  }
  {
    DwfPackageSpec spec;
    DwfSectionSpec upper;
    // With no role or MIME type, only the extension could mark this as graphics, and the manifest
    // path does not accept it in upper case.
    upper.resources = {{"", "sheet.W2D", ""}};
    spec.sections = {upper};
    spec.entries = {{"sheet.W2D", w2d}};
    cases.push_back({"an upper-case .W2D href is found by the direct scan only", spec, {"sheet.W2D"}});
  }
  {
    DwfPackageSpec spec;
    DwfSectionSpec escaped;
    escaped.title = "Planta & Corte <1>";
    // The href is matched against the zip entry's name after decoding, so the & must survive the
    // way through the XML.
    escaped.resources = {{"2d streaming graphics", "Sec&1.w2d", ""}};
    spec.sections = {escaped};
    spec.entries = {{"Sec&1.w2d", w2d}};
    cases.push_back({"entity references in the manifest's titles and hrefs", spec, {"Planta & Corte <1>"}});
  }
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document document = read_ok(dir.write("x.dwf", fixtures::build_dwf_package(c.spec)));
    std::vector<std::string> names;
    for (const auto& page : document.pages) names.push_back(page.name);
    EXPECT_EQ(names, c.sheets);
  }

  // With no sections and no W2D entry the read fails, rather than giving a document without pages.
  DwfPackageSpec empty;
  empty.entries = {{"notes.txt", bytes("nothing")}};
  const auto none = read_dwf(dir.write("x.dwf", fixtures::build_dwf_package(empty)));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            "Formato inválido: Ficheiro DWF sem páginas legíveis: nem o manifest nem o scan directo encontraram "
            "streams W2D válidos. O ficheiro pode estar corrompido ou usar um formato proprietário não suportado.");
}

// The entry x/11.w2d is added first on purpose: it ends in 1.w2d, so a plain suffix comparison
// would return it for that name.
TEST(DwfPackage, EntryLookupMatchesSuffixesOnlyAtFolderBoundaries) {
  ZipWriter writer;
  ASSERT_TRUE(writer.add_stored("x/11.w2d", bytes_of("eleven")));
  ASSERT_TRUE(writer.add_stored("a/1.w2d", bytes_of("one")));
  ASSERT_TRUE(writer.add_stored("page.w2d", bytes_of("page")));
  ASSERT_TRUE(writer.add_stored("bad.txt", bytes_of("\xC3(")));
  auto archive = ZipArchive::open_bytes(std::move(writer.finish()).value());
  ASSERT_TRUE(archive);
  // Text and error are folded into one string so that both outcomes can be compared in the same
  // way.
  const auto text = [&](std::string_view name) {
    auto read = read_entry_text(*archive, name);
    return read ? *read : "error: " + read.error().message();
  };
  EXPECT_EQ(text("1.w2d"), "one");
  // A leading slash in the requested name is ignored.
  EXPECT_EQ(text("/a/1.w2d"), "one");
  EXPECT_EQ(text("11.w2d"), "eleven");
  // The match works in the other direction as well: the requested path may have a folder that the
  // entry lacks.
  EXPECT_EQ(text("folder/page.w2d"), "page");
  EXPECT_EQ(text("/1.w2"), "error: Recurso não encontrado: /1.w2");
  // C3 opens a two-byte UTF-8 sequence, and "(" cannot continue it, so one byte is invalid at
  // index 0.
  EXPECT_EQ(text("bad.txt"), "error: Erro de descodificação: invalid utf-8 sequence of 1 bytes from index 0");
}

// The first bytes decide the reader. Three bytes are too few to tell, PK 05 06, the signature of
// an empty zip, is not taken for a package, and a (DWF header wins over a zip signature behind it.
TEST(DwfPackage, RecognitionErrors) {
  ScratchDir dir;
  const std::pair<const char*, std::string> cases[] = {
      {"abc", "Formato inválido: Ficheiro demasiado pequeno para ser DWF"},
      {"abcd", "Formato inválido: Ficheiro não é um DWF válido (não é ZIP nem formato DWF antigo Whip!)"},
      {"PK\x05\x06", "Formato inválido: Ficheiro não é um DWF válido (não é ZIP nem formato DWF antigo Whip!)"},
      {"(DWF V00", "Formato inválido: Ficheiro Whip! demasiado curto para conter cabecalho"},
      {"(DWF V06.00)PK\x03\x04 rest of a package",
       "Funcionalidade não suportada: Versão DWF Whip! 'V06.00' não reconhecida (esperada V00.xx ou V05.xx)"},
  };
  for (const auto& [content, message] : cases) {
    SCOPED_TRACE(content);
    const auto result = read_dwf(dir.write("f.dwf", content));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), message);
  }
  // Failures outside recognition are told apart by kind: a file that cannot be opened is an Io
  // error, and a right signature with a broken archive behind it is a Zip error.
  const auto missing = read_dwf(dir.path() / "absent.dwf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), CoreError::Kind::Io);
  const auto damaged = read_dwf(dir.write("d.dwf", "PK\x03\x04 not really a zip package"));
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind(), CoreError::Kind::Zip);
}

TEST(DwfPackage, LegacyVersions) {
  // Spaces around the version, repeated V, a plus sign and a missing minor part are all tolerated.
  for (const char* accepted : {"V00.55", "V05.00", " VV5 ", "V+3.1", "V4"}) EXPECT_TRUE(parse_dwf_version(accepted)) << accepted;
  // Refused are a major version above 5, a part that is not a number, an empty one, a negative one
  // and one too large for an integer.
  for (const char* refused : {"V06.00", "V5a.0", "V", "", "V-1.0", "V99999999999.0"}) {
    EXPECT_FALSE(parse_dwf_version(refused)) << refused;
  }
}

TEST(DwfPackage, DocumentPropertiesBecomeMetadata) {
  EXPECT_EQ(read_dwf_properties({}), DocumentMetadata{});
  const DocumentMetadata metadata = read_dwf_properties({{"title", "T"}, {"description", "D"}, {"x", "y"}});
  EXPECT_EQ(metadata.title, "T");
  EXPECT_EQ(metadata.description, "D");
  EXPECT_FALSE(metadata.author);
  EXPECT_EQ(metadata.properties.size(), 3u);

  // The sheet is passed through two calls to show that unusable values leave it as it was: -1
  // keeps the scale of 1.
  Page sheet;
  apply_section_properties({{"units", "  INCHES "}, {"Scale", "-1"}}, sheet);
  EXPECT_EQ(sheet.paper_unit, PaperUnit::Inch);
  EXPECT_EQ(sheet.plot_scale, 1);
  // The unknown "yards" keeps the inches of the first call, and nan is skipped in favour of the
  // next scale property, giving 0.5.
  apply_section_properties({{"units", "yards"}, {"plotScale", "nan"}, {"scale", "0.5"}}, sheet);
  EXPECT_EQ(sheet.paper_unit, PaperUnit::Inch);
  EXPECT_EQ(sheet.plot_scale, 0.5);
}

// Builds a Whip! file of two zlib streams: the first holds the program, an optional source file
// name, the author, a description, the JPEGs and two placed texts; the second holds a single byte.
// The reader has to recognise these strings by itself, as nothing labels them here.
std::vector<std::uint8_t> legacy_file(std::size_t images, bool source_file) {
  fixtures::WhipStreamContent content;
  content.quoted("ArchiCAD 6");
  if (source_file) content.quoted("casa.pla");
  content.quoted("Desenho").quoted("Planta do piso");
  for (std::size_t k = 0; k < images; ++k) content.bytes(fixtures::synthetic_jpeg(10, 10, 400));
  content.placed_text(0, 0, "A").placed_text(100, 100, "B");
  return fixtures::LegacyWhipBuilder("V00.55").zlib_stream(content.data()).zlib_stream({'z'}).data();
}

TEST(DwfPackage, LegacyFileBecomesOneRasterSheetWithANote) {
  ScratchDir dir;
  const Document two = read_ok(dir.write("antigo.dwf", legacy_file(2, true)));
  ASSERT_EQ(two.pages.size(), 1u);
  EXPECT_EQ(two.pages[0].name, "antigo");
  EXPECT_EQ(two.pages[0].width, 420);
  EXPECT_EQ(two.pages[0].resources.size(), 2u);
  // The list is compared in order. The stream count of 2 includes the small second stream, and
  // source.filename comes last because it is present only when a name was found.
  const std::vector<std::pair<std::string, std::string>> properties = {
      {"dwf.format", "Whip! (pré-v6)"}, {"dwf.version", "V00.55"}, {"dwf.warning", "experimental"},
      {"dwf.streams", "2"},            {"dwf.embedded_jpegs", "2"}, {"source.filename", "casa.pla"}};
  EXPECT_EQ(two.metadata.properties, properties);
  EXPECT_EQ(two.metadata.title, "casa.pla");
  EXPECT_EQ(two.metadata.author, "Desenho");
  EXPECT_EQ(two.metadata.source_product_vendor, "ArchiCAD 6");
  EXPECT_EQ(two.metadata.description,
            "Formato DWF legado (Whip! V00.55) — vista raster (2 imagems embebidas) extraída do ficheiro original. "
            "A geometria vectorial não é renderizada (formato proprietário pré-v6). Para fidelidade total, converta "
            "o ficheiro para DWFx ou DWF v6+.\n\nDescrição original: Planta do piso");

  // Without the source file name both its property and the title are missing, which leaves five
  // properties.
  const Document one = read_ok(dir.write("um.dwf", legacy_file(1, false)));
  EXPECT_NE(one.metadata.description->find("(1 imagem embebida)"), std::string::npos);
  EXPECT_EQ(one.metadata.properties.size(), 5u);
  EXPECT_FALSE(one.metadata.title);

  // With no image and no text at all, the note changes to the one about metadata alone, and the
  // vendor falls back to the format and version.
  const auto bare = fixtures::LegacyWhipBuilder("V00.55").zlib_stream({'z'}).data();
  const Document none = read_ok(dir.write("nada.dwf", bare));
  EXPECT_EQ(none.metadata.description,
            "Formato DWF legado (Whip! V00.55) — suporte experimental: metadados extraídos mas geometria não "
            "renderizada. A fidelidade gráfica não é garantida. Para abertura completa, converta o ficheiro para "
            "DWFx ou DWF v6+ usando o Autodesk Design Review.");
  EXPECT_EQ(none.metadata.source_product_vendor, "DWF Whip! V00.55");
  EXPECT_FALSE(none.metadata.author);
}

TEST(DwfPackage, CompanionPdfResizesLegacySheets) {
  ScratchDir dir;
  const auto path = dir.write("plan.dwf", legacy_file(2, false));
  dir.write("plan.pdf", "%PDF-1.4\n1 0 obj << /MediaBox [0 0 0 792] >>\n2 0 obj << /MediaBox [0 0 612 792] >>\n");
  const Document document = read_ok(path);
  const Page& sheet = document.pages[0];
  EXPECT_NEAR(sheet.width, 215.9, 1e-9);
  EXPECT_NEAR(sheet.height, 279.4, 1e-9);
  std::vector<Image> images;
  std::vector<Text> texts;
  for (const auto& p : sheet.primitives) {
    // An Image is held directly in the primitive and a Text behind a box, so each needs its own
    // accessor.
    if (const auto* image = std::get_if<Image>(&p)) images.push_back(*image);
    if (const auto* text = get_if_unboxed<Text>(&p)) texts.push_back(*text);
  }
  ASSERT_EQ(images.size(), 2u);
  // The two images share the height: 279.4 / 2 = 139.7. The square pictures fill that height and
  // are centred across, at (215.9 - 139.7) / 2 = 38.1.
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(images[k].x, 38.1, 1e-9);
    EXPECT_NEAR(images[k].y, 139.7 * double(k), 1e-9);
    EXPECT_NEAR(images[k].width, 139.7, 1e-9);
    EXPECT_NEAR(images[k].height, 139.7, 1e-9);
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NEAR(texts[0].font_size, 215.9 * 0.012, 1e-9);
  // The first text was fitted to (0 + 61.5, 297) on the 420 x 297 sheet and scales with it.
  EXPECT_NEAR(texts[0].x, 61.5 * 215.9 / 420, 1e-9);
  // The baseline sat at the full height of 297, so after scaling it is at the full new height.
  EXPECT_NEAR(texts[0].y, 279.4, 1e-9);

  // Without the PDF, or for a zip package, the sheets stay as read.
  EXPECT_EQ(read_ok(dir.write("alone.dwf", legacy_file(2, false))).pages[0].width, 420);
  // The package has a PDF of its own name beside it, yet keeps the width of 100 from its drawing.
  dir.write("casa.pdf", "%PDF /MediaBox [0 0 612 792]");
  EXPECT_EQ(read_ok(dir.write("casa.dwf", fixtures::build_dwf_package(three_section_package()))).pages[0].width, 100);
}

// Sizes are the distances between opposite corners, in the PDF's own units: [10 20 5 8] gives 5 x
// 12. A box of five numbers is passed over for the next one, while a name among four numbers does
// no harm.
TEST(CompanionPdf, FirstUsablePageBox) {
  ScratchDir dir;
  const std::pair<const char*, std::optional<std::pair<double, double>>> cases[] = {
      {"%PDF /MediaBox [0 0 612 792]", std::pair{612.0, 792.0}},
      {"%PDF /MediaBox [10 20 5 8] ", std::pair{5.0, 12.0}},
      {"%PDF /MediaBox [0 0 1 2 3] /MediaBox [ /Name 0 0 100 200 ]", std::pair{100.0, 200.0}},
      {"%PDF /MediaBox [0 0 612]", std::nullopt},
      {"%PDF /MediaBox [0 0 \xFF 612 792]", std::nullopt},
      {"%PDF only", std::nullopt},
      {"short", std::nullopt},
  };
  for (const auto& [content, expected] : cases) {
    SCOPED_TRACE(content);
    EXPECT_EQ(companion_pdf_page_size(dir.write("c.pdf", content)), expected);
  }
  EXPECT_FALSE(companion_pdf_page_size(dir.path() / "absent.pdf"));
  // The box lies behind 300 KiB of spaces, beyond the part of the file that is searched.
  std::string far(300 * 1024, ' ');
  far += "/MediaBox [0 0 612 792]";
  EXPECT_FALSE(companion_pdf_page_size(dir.write("far.pdf", far)));
}

TEST(RasterLayout, ResizingASheetWithoutImagesAndAnImageWithoutResource) {
  Page sheet;
  sheet.width = 100;
  sheet.height = 50;
  Text text;
  text.x = 10;
  text.y = 10;
  sheet.primitives = {text};
  // Each axis scales by itself: x by 200 / 100 = 2 and y by 200 / 50 = 4, so (10, 10) moves to
  // (20, 40).
  layout_page_images(sheet, 200, 200);
  EXPECT_EQ(sheet.width, 200);
  EXPECT_EQ(get_unboxed<Text>(sheet.primitives[0]).x, 20);
  EXPECT_EQ(get_unboxed<Text>(sheet.primitives[0]).y, 40);
  EXPECT_EQ(get_unboxed<Text>(sheet.primitives[0]).font_size, 2.5);

  // No resource has this name, so there are no pixel dimensions to keep in proportion, and the
  // image is stretched over the whole sheet.
  sheet.primitives = {Image{"nowhere", 1, 2, 3, 4, Matrix{}}};
  layout_page_images(sheet, 300, 600);
  const auto& image = std::get<Image>(sheet.primitives[0]);
  EXPECT_EQ((std::array{image.x, image.y, image.width, image.height}), (std::array{0.0, 0.0, 300.0, 600.0}));
}

// Needs the sample files and is skipped without them. The damaged package gives the same message
// as the intact one, because the version in the header is refused before the archive matters.
TEST(DwfRealFiles, GiveTheReadersResultOrMessage) {
  REAL_FILES_OR_SKIP(dir);
  const std::pair<const char*, std::string> cases[] = {
      {"dwf6-floor-plan.dwf",
       "Funcionalidade não suportada: Versão DWF Whip! 'V06.00' não reconhecida (esperada V00.xx ou V05.xx)"},
      {"dwf6-corrupted-zip.dwf",
       "Funcionalidade não suportada: Versão DWF Whip! 'V06.00' não reconhecida (esperada V00.xx ou V05.xx)"},
      {"dxf-misnamed.dwf",
       "Formato inválido: Ficheiro não é um DWF válido (não é ZIP nem formato DWF antigo Whip!)"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    const auto result = read_dwf(dir / name);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), message);
  }
}

TEST(DwfPackage, SectionsNamingOneEntryShareItsDecodingUntilTheBudgetIsSpent) {
  W2dStreamWriter w2d;
  w2d.header();
  for (int n = 0; n < 1000; ++n) w2d.line(0, 0, n, 1);
  DwfPackageSpec spec;
  for (int n = 0; n < 3; ++n) {
    DwfSectionSpec section;
    section.title = "Folha " + std::to_string(n);
    // Only the middle section has units, so a value leaking from one copy to another would show in
    // its neighbours.
    section.units = n == 1 ? "mm" : "";
    section.resources = {{"2d streaming graphics", "s/one.w2d", ""}};
    spec.sections.push_back(section);
  }
  spec.entries = {{"s/one.w2d", w2d.end().bytes()}};
  ScratchDir dir;
  const Document three = read_ok(dir.write("three.dwf", fixtures::build_dwf_package(spec)));
  ASSERT_EQ(three.pages.size(), 3u);
  EXPECT_FALSE(three.content_truncated);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(three.pages[n].name, "Folha " + std::to_string(n));
    EXPECT_EQ(three.pages[n].primitives, three.pages[0].primitives);
  }
  EXPECT_EQ(three.pages[1].paper_unit, PaperUnit::Millimeter) << "each copy takes its own section's units";
  EXPECT_EQ(three.pages[2].paper_unit, PaperUnit::Inch);

  // Each copy is charged like the first, so a crafted manifest cannot multiply one entry past the budget.
  const std::size_t copies = 2 * kSmallBudgets.document_bytes / primitives_bytes(three.pages[0].primitives);
  spec.sections.assign(copies, spec.sections[0]);
  const Document many = read_ok(dir.write("many.dwf", fixtures::build_dwf_package(spec)), kSmallBudgets);
  EXPECT_TRUE(many.content_truncated);
  // The bounds of one third and two thirds leave room for what a sheet costs besides its
  // primitives.
  EXPECT_GT(many.pages.size(), copies / 3);
  EXPECT_LT(many.pages.size(), 2 * copies / 3);
  // The last sheet kept is complete: a copy that no longer fits is left out whole rather than cut.
  EXPECT_EQ(many.pages.back().primitives.size(), 1000u);
}

TEST(DwfPackage, SheetsOfOneEntryHoldItsPrimitivesOnce) {
  W2dStreamWriter w2d;
  // The line comes before any layer and stands by itself; the circle goes into the layer's group,
  // which makes two primitives at the top level.
  w2d.header().line(0, 0, 5, 5).layer("Paredes").circle(0, 0, 5);
  DwfPackageSpec spec;
  for (const char* title : {"Planta", "Cópia"}) {
    DwfSectionSpec section;
    section.title = title;
    section.resources = {{"2d streaming graphics", "s/one.w2d", ""}};
    spec.sections.push_back(section);
  }
  spec.entries = {{"s/one.w2d", w2d.end().bytes()}};
  ScratchDir dir;
  const Document two = read_ok(dir.write("two.dwf", fixtures::build_dwf_package(spec)));
  ASSERT_EQ(two.pages.size(), 2u);
  ASSERT_EQ(two.pages[1].layers.size(), 1u);
  EXPECT_EQ(two.pages[1].primitives.size(), 2u) << "the line, then the layer's group";
  EXPECT_TRUE(two.pages[1].primitives.shares_with(two.pages[0].primitives));

  // Copying the document shares the storage again, so the push below must first detach that one
  // sheet, leaving both the source document and the sibling sheet at two primitives.
  Document edited = two;
  edited.pages[1].primitives.push_back(Line{});
  EXPECT_EQ(two.pages[1].primitives.size(), 2u) << "a change to one sheet is its own";
  EXPECT_EQ(edited.pages[0].primitives.size(), 2u);
}

TEST(DwfPackage, ASheetOverItsBudgetKeepsItsStartAndTheNextSheetsAreStillRead) {
  W2dStreamWriter huge;
  huge.header();
  // At least one Primitive is needed for each line, so this count is over the sheet budget by 1000
  // lines whatever else is charged.
  const std::size_t lines = kSmallBudgets.sheet_bytes / sizeof(Primitive) + 1000;
  for (std::size_t n = 0; n < lines; ++n) huge.line(0, 0, 1, 1);
  DwfPackageSpec spec;
  DwfSectionSpec first, second;
  first.title = "Grande";
  first.resources = {{"2d streaming graphics", "a.w2d", ""}};
  second.title = "Pequena";
  second.resources = {{"2d streaming graphics", "b.w2d", ""}};
  spec.sections = {first, second};
  spec.entries = {{"a.w2d", huge.end().bytes()},
                  {"b.w2d", W2dStreamWriter().header().circle(0, 0, 5).end().bytes()}};
  ScratchDir dir;
  const Document document = read_ok(dir.write("huge.dwf", fixtures::build_dwf_package(spec)), kSmallBudgets);
  EXPECT_TRUE(document.content_truncated);
  ASSERT_EQ(document.pages.size(), 2u);
  // The sheet is cut, not dropped: more than half of the lines stay, but not all.
  EXPECT_GT(document.pages[0].primitives.size(), lines / 2);
  EXPECT_LT(document.pages[0].primitives.size(), lines);
  // The document budget is four times that of a sheet, so the cut sheet leaves room for the next
  // one.
  EXPECT_EQ(document.pages[1].primitives.size(), 1u);
}

// Two entries of 1000 lines each, named by sections of their own and, for the first, by a third
// section in millimetres; without a manifest's sections, the same entries found by the direct scan.
DwfPackageSpec two_entry_package(bool with_sections) {
  DwfPackageSpec spec;
  for (const char* name : {"a", "b"}) {
    W2dStreamWriter w2d;
    w2d.header().layer(name);
    for (int n = 0; n < 1000; ++n) w2d.line(0, 0, n, 1);
    spec.entries.push_back({std::string(name) + ".w2d", w2d.end().bytes()});
  }
  if (!with_sections) return spec;
  for (const char* href : {"a.w2d", "b.w2d", "a.w2d"}) {
    DwfSectionSpec section;
    section.title = std::string("Folha ") + href;
    // The section is not in the list yet, so a size of 2 means the third one.
    section.units = spec.sections.size() == 2 ? "mm" : "";
    section.resources = {{"2d streaming graphics", href, ""}, {"thumbnail", "t.png", "image/png"}};
    spec.sections.push_back(section);
  }
  spec.entries.push_back({"t.png", kThumbnail});
  return spec;
}

TEST(DwfPackage, SheetsReadOnFirstUseAreMeasuredAtOpenAndDecodedLikeAtOpen) {
  // A document budget that the first sheet leaves half a sheet of: the second stops partway.
  const std::uint64_t sheet = []() {
    // The temporary folder lives until the end of the full expression, so the file is still there
    // while read_dwf reads it.
    Document one = read_dwf(ScratchDir().write("one.dwf", fixtures::build_dwf_package(two_entry_package(false))))
                       .value();
    return primitives_bytes(one.pages[0].primitives) + sizeof(Layer) + 3;
  }();
  // The sheet limit is out of reach here, so only the document budget can cut: one sheet fits, and
  // half of one is left for the second.
  const ReadLimits half_left{.zip = {}, .document_bytes = sheet * 3 / 2, .sheet_bytes = sheet * 4};
  // The reverse: the document budget is ample and each sheet is cut by its own limit.
  const ReadLimits sheet_cut{.zip = {}, .document_bytes = sheet * 8, .sheet_bytes = sheet / 2};
  struct Case {
    const char* name;
    DwfPackageSpec spec;
    ReadLimits limits;
    bool truncated;
  };
  const Case cases[] = {
      {"sections.dwf", three_section_package(), {}, false},
      {"shared.dwf", two_entry_package(true), {}, false},
      {"scan.dwf", two_entry_package(false), {}, false},
      {"document-budget.dwf", two_entry_package(true), half_left, true},
      {"sheet-budget.dwf", two_entry_package(false), sheet_cut, true},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.write(c.name, fixtures::build_dwf_package(c.spec));
    const Document at_open = read_ok(path, c.limits);
    EXPECT_EQ(at_open.content_truncated, c.truncated);
    auto read = read_dwf(path, c.limits, ContentReading::OnFirstUse);
    ASSERT_TRUE(read) << read.error().message();
    Document lazy = std::move(read).value();
    ASSERT_EQ(lazy.pages.size(), at_open.pages.size());
    // Truncation must be known at open, before any content is asked for, so opening has to measure
    // the sheets against the same budgets.
    EXPECT_EQ(lazy.content_truncated, at_open.content_truncated);
    for (std::size_t i = 0; i < lazy.pages.size(); ++i) {
      const Page& page = lazy.pages[i];
      EXPECT_EQ(page.name, at_open.pages[i].name);
      EXPECT_EQ(page.width, at_open.pages[i].width);
      EXPECT_EQ(page.height, at_open.pages[i].height);
      EXPECT_TRUE(page.primitives.empty() && page.layers.empty()) << "nothing of the content is kept at open";
      // A blank sheet, such as the one whose entry is missing, has nothing left to read and must
      // not claim otherwise.
      EXPECT_EQ(has_unread_content(lazy, i), !at_open.pages[i].primitives.empty());
    }
    // Filling the pages must give exactly the document read at open, including the place where a
    // budget cut a sheet.
    fill_pages(lazy);
    EXPECT_EQ(lazy, at_open);
  }
}

TEST(DwfPackage, TwoSheetsOfOnePackageDecodeAtOnce) {
  const DwfPackageSpec spec = two_entry_package(false);
  auto archive = ZipArchive::open_bytes(fixtures::build_dwf_package(spec));
  ASSERT_TRUE(archive);
  PackageEntries package(std::move(archive).value());
  const W2dPieces first = w2d_entry(package, "a.w2d");
  // Stays empty until the first piece arrives, so the second sheet is decoded once however many
  // pieces follow.
  std::optional<Result<Page, CoreError>> second;
  // While the first sheet is handed its first piece, another thread decodes the second sheet whole.
  const W2dPieces first_held_up{first.expected_bytes, [&](const ZipChunkSink& sink) {
    // Wraps the sink: the other sheet is decoded in the middle of the first one's reading, then
    // the piece is passed on unchanged.
    return first.read([&](std::span<const std::uint8_t> piece) {
      if (!second) {
        std::thread([&] {
          // The attempt needs a thread of its own, as a thread must not try a standard mutex that
          // it already holds. If the lock is taken, second stays empty and the check below fails
          // instead of the test hanging.
          if (!package.mutex.try_lock()) return;
          package.mutex.unlock();
          ContentBudget budget;
          second = decode_w2d(w2d_entry(package, "b.w2d"), "b", budget);
        }).join();
        // Leaves only this callback, not the test, so the results are checked again after
        // decoding.
        ASSERT_TRUE(second) << "the package stays locked while the first sheet decodes";
      }
      sink(piece);
    });
  }};
  ContentBudget budget;
  const auto decoded = decode_w2d(first_held_up, "a", budget);
  ASSERT_TRUE(decoded && second && *second);
  // The reference is decoded straight from the bytes given to the builder, without the package, so
  // interleaved reads that mixed up their data would show.
  EXPECT_EQ(*decoded, decode_w2d(spec.entries[0].second, "a").value());
  EXPECT_EQ(**second, decode_w2d(spec.entries[1].second, "b").value());
}

TEST(DwfPackage, SheetsReadOnFirstUseFromManyThreadsAreReadLikeAtOpen) {
  ScratchDir dir;
  const auto path = dir.write("shared.dwf", fixtures::build_dwf_package(two_entry_package(true)));
  const Document at_open = read_ok(path);
  auto read = read_dwf(path, {}, ContentReading::OnFirstUse);
  ASSERT_TRUE(read) << read.error().message();
  const Document lazy = std::move(read).value();
  ASSERT_EQ(lazy.pages.size(), 3u) << "the first and the last sheet read the same entry";
  std::vector<std::thread> readers;
  // Each sheet is requested from its own thread, and two of them compete for the same entry. The
  // result is dropped here and compared only after all threads have joined.
  for (const Page& page : lazy.pages) readers.emplace_back([&page] { (void)page.source->content(); });
  for (auto& reader : readers) reader.join();
  for (std::size_t i = 0; i < lazy.pages.size(); ++i) {
    // Asks the source again rather than the page, since the document is const and its pages were
    // never filled.
    const auto& content = lazy.pages[i].source->content();
    ASSERT_TRUE(content) << content.error();
    EXPECT_EQ(content->page.primitives, at_open.pages[i].primitives);
    EXPECT_EQ(content->page.layers, at_open.pages[i].layers);
  }
}

}  // namespace
}  // namespace tavro::dwf
