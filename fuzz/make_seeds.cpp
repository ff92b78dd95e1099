// Writes the fuzz targets' seed corpora: inputs from the fixture generators, then each file named on
// the command line (real drawings, hostile files) in the form of every target that takes it.
//   tavro-fuzz-seeds OUT_DIR [FILE...]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/model/annotation_entry_json.hpp"
#include "core/support/lower_case.hpp"
#include "core/zip/zip_archive.hpp"
#include "fuzz/harness/dispatch_commands.hpp"
#include "fuzz/harness/entry_list.hpp"
#include "sign/sign_package.hpp"
#include "tools/fixtures/dwf_package_builder.hpp"
#include "tools/fixtures/dwfx_builder.hpp"
#include "tools/fixtures/layered_dwfx.hpp"
#include "tools/fixtures/legacy_whip_builder.hpp"
#include "tools/fixtures/pdf_file_builder.hpp"
#include "tools/fixtures/pdf_image_sheets.hpp"
#include "tools/fixtures/pdf_sheet_set.hpp"
#include "tools/fixtures/pdf_text_pages.hpp"
#include "tools/fixtures/type1_fonts.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/sheet_set_dwfx.hpp"
#include "tools/fixtures/signable_dwfx.hpp"
#include "tools/fixtures/test_pki.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"
#include "tools/fixtures/xaml_pages.hpp"

namespace fs = std::filesystem;
using namespace tavro;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Larger seeds (a hostile file's bomb written out whole) would only slow every mutation of them.
constexpr std::size_t kMaxSeedBytes = std::size_t{1} << 20;

// Lays the seeds out as one folder per target and one file per seed. A folder appears with its
// first seed. Adding the same name to the same target again replaces the earlier file, so names
// have to differ within a target.
class Corpora {
 public:
  explicit Corpora(fs::path root) : root_(std::move(root)) {}

  void add(const std::string& target, const std::string& name, const Bytes& bytes) {
    // Skipped without a message; a seed of exactly 1,048,576 bytes is still written.
    if (bytes.size() > kMaxSeedBytes) return;
    const fs::path dir = root_ / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  }
  void add(const std::string& target, const std::string& name, const std::string& text) {
    add(target, name, Bytes(text.begin(), text.end()));
  }

 private:
  fs::path root_;
};

Bytes as_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The zip's entries in entry-list form; nothing when it is not a readable zip.
std::optional<Bytes> entry_list_of_zip(Bytes zip) {
  auto archive = ZipArchive::open_bytes(std::move(zip));
  if (!archive) return std::nullopt;
  fuzz::EntryList entries;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    auto bytes = archive->read(i);
    // One entry over the limit gives up the whole list, before it is copied. The sum of the
    // entries is not tested here: Corpora::add drops a list that grew too large.
    if (bytes && bytes->size() > kMaxSeedBytes) return std::nullopt;
    // An entry that cannot be read keeps its name and place with an empty body, so the rest of the
    // package still makes a seed.
    entries.emplace_back(archive->name(i), bytes ? std::move(bytes).value() : Bytes());
  }
  return fuzz::write_entry_list(entries);
}

// The targets of the outputs, which read their model from a PDF or a DWFx entry list.
const char* const kOutputTargets[] = {"raster_export", "dwfx_writer", "vector_pdf"};

// The first fixed pages of the zip, for the XAML target: further pages of one package add little.
void add_fixed_pages(Corpora& corpora, const std::string& name, const Bytes& zip) {
  constexpr std::size_t kPagesPerPackage = 4;
  // The archive is opened on a copy of the bytes, as the caller still owns the zip.
  auto archive = ZipArchive::open_bytes(zip);
  if (!archive) return;
  std::size_t added = 0;
  for (std::size_t i = 0; i < archive->size() && added < kPagesPerPackage; ++i) {
    if (!ascii_lower(archive->name(i)).ends_with(".fpage")) continue;
    // Counted before the read, so a page that cannot be read still uses one of the four places.
    ++added;
    // The number is the entry's index in the zip, not a page count, which keeps the names
    // distinct: pages at entries 3 and 7 end in "-page-3" and "-page-7".
    if (auto page = archive->read(i)) corpora.add("xaml_elements", name + "-page-" + std::to_string(i), *page);
  }
}

// Adds a package to the loader corpus of its extension, to the zip layer's, to the structure-aware one
// (and the outputs', for a DWFx) and its fixed pages to the XAML target's.
void add_package(Corpora& corpora, const std::string& loader, const std::string& entries, const std::string& name,
                 const Bytes& zip) {
  // The raw bytes go in before the zip is opened, so a damaged package still seeds its loader and
  // the zip layer when no entry list can be made from it.
  corpora.add(loader, name, zip);
  corpora.add("zip_archive", name, zip);
  auto list = entry_list_of_zip(zip);
  if (!list) return;
  corpora.add(entries, name, *list);
  // The corpus name also tells the kind of package. The output targets take a PDF or a DWFx entry
  // list, so a DWF package stops here, while an XPS file added under "dwfx_entries" goes on.
  if (entries != "dwfx_entries") return;
  for (const char* target : kOutputTargets) corpora.add(target, name, *list);
  add_fixed_pages(corpora, name, zip);
}

// Adds a PDF to the import, annotation and output corpora.
void add_pdf(Corpora& corpora, const std::string& name, const Bytes& pdf) {
  // A PDF is added as it is to every corpus, never as an entry list: fuzzed_document recognizes it
  // by its leading "%PDF".
  corpora.add("pdf_import", name, pdf);
  corpora.add("pdf_annotations", name, pdf);
  for (const char* target : kOutputTargets) corpora.add(target, name, pdf);
}

// A small drawing that changes colour, weight, layer and dash between its shapes, so that
// mutations meet state changes as well as geometry. The last line follows visibility(false), which
// puts a shape after a hidden state too.
Bytes w2d_sheet() {
  return fixtures::W2dStreamWriter()
      .header()
      .color(200, 10, 10)
      .line_weight(3)
      .layer("Walls")
      .line(0, 0, 1000, 0)
      .polyline({{0, 0}, {10, 50}, {20, 0}, {30, 50}, {40, 0}})
      .dash(1)
      .polygon({{0, 0}, {100, 0}, {100, 100}})
      .layer("Text")
      .circle(50, 50, 20)
      .arc(0, 0, 30, 0, 65536 * 90)
      .ellipse(10, 10, 5, 3)
      .text(10, 20, 12, 0, "Planta piso 1")
      .visibility(false)
      .line(1, 1, 2, 2)
      .bytes();
}

void generated_dwf(Corpora& corpora) {
  fixtures::DwfPackageSpec spec;
  spec.properties = {{"title", "Fuzz"}, {"author", "Tavro"}};
  fixtures::DwfSectionSpec section;
  section.name = "s1";
  section.title = "Folha A";
  section.units = "mm";
  section.properties = {{"plotScale", "100"}};
  // These paths have to match the names in spec.entries below, so that what the manifest lists is
  // found in the zip.
  section.resources = {{"2d streaming graphics", "s1/a.w2d", "application/x-w2d"},
                       {"thumbnail", "s1/t.png", "image/png"}};
  spec.sections = {section};
  // The thumbnail is just the eight-byte PNG signature, with no image data after it.
  spec.entries = {{"s1/a.w2d", w2d_sheet()}, {"s1/t.png", as_bytes("\x89PNG\r\n\x1a\n")}};
  add_package(corpora, "open_dwf", "dwf_package", "generated-package", fixtures::build_dwf_package(spec));

  // The older form goes to the loader's corpus alone, not through add_package, which would also
  // offer it to the zip targets.
  corpora.add("open_dwf", "generated-legacy",
              fixtures::LegacyWhipBuilder()
                  .zlib_stream(fixtures::WhipStreamContent()
                                   .quoted("AutoCAD 2000")
                                   .quoted("planta.dwg")
                                   .placed_text(100, 200, "Cozinha")
                                   .bytes(fixtures::synthetic_jpeg(40, 30, 400))
                                   .data())
                  .data());
}

void generated_dwfx(Corpora& corpora) {
  // Shared by several seeds below. It mixes a named canvas, a path with cubic, arc and quadratic
  // segments, a text run, a canvas with its own transform and clip, and a stroke given as a
  // gradient element instead of a colour attribute.
  const std::string body =
      "<Canvas Name=\"layer_Walls\"><Path Data=\"M0,0 L100,0 100,100 z\" Stroke=\"#FF0000\" StrokeThickness=\"2\"/>"
      "<Path Data=\"M10,10 C20,20 30,0 40,10 A5,5 0 1 1 50,10 Q60,0 70,10\" Fill=\"#8000FF00\"/></Canvas>"
      "<Glyphs UnicodeString=\"Corte A-A\" FontRenderingEmSize=\"12\" OriginX=\"10\" OriginY=\"20\" Fill=\"#000000\"/>"
      "<Canvas RenderTransform=\"1,0,0,1,5,5\" Clip=\"M0,0 L50,0 50,50 0,50 z\"><Path Data=\"M0,0 L9,9\" "
      "Stroke=\"#0000FF\"/></Canvas><Path Data=\"M0,0 L10,0\"><Path.Stroke><LinearGradientBrush StartPoint=\"0,0\" "
      "EndPoint=\"1,1\"><LinearGradientBrush.GradientStops><GradientStop Color=\"#FF0000\" Offset=\"0\"/>"
      "</LinearGradientBrush.GradientStops></LinearGradientBrush></Path.Stroke></Path>";
  fixtures::DwfxBuilder builder;
  // The document names its page relative to its own folder, while the page part takes the full
  // path: "Pages/1.fpage" under "Documents/1/" is "Documents/1/Pages/1.fpage". The two have to
  // agree for the page to be found.
  builder.opc_skeleton()
      .fixed_document("Documents/1/FixedDocument.fdoc", {{"Pages/1.fpage", "420", "297"}})
      .fixed_page("Documents/1/Pages/1.fpage", 420, 297, body)
      .properties("DWFProperties.xml", {{"Title", "Fuzz"}})
      .part("Documents/1/annotations.json",
            annotation_entries_to_json({AnnotationEntry{.id = "a", .mode = "distance", .points = {{0, 0}, {1, 1}}}})
                .dump());
  const Bytes package = builder.build();
  add_package(corpora, "open_dwfx", "dwfx_entries", "generated-page", package);
  // The same package also seeds the XPS loader; its entry list and pages were already added by the
  // call above, so a plain add is enough.
  corpora.add("open_xps", "generated-page", package);
  // A bare page without a package, for the XAML target. It defines the brush "Red" in its
  // resources and uses it in its last path, so a resource lookup is covered within a single input.
  corpora.add("xaml_elements", "generated-body",
              "<FixedPage Width=\"420\" Height=\"297\"><FixedPage.Resources><ResourceDictionary>"
              "<SolidColorBrush x:Key=\"Red\" Color=\"#FFFF0000\"/></ResourceDictionary></FixedPage.Resources>" +
                  body + "<Path Data=\"M0,0 L5,5\" Stroke=\"{StaticResource Red}\"/></FixedPage>");
  add_package(corpora, "open_dwfx", "dwfx_entries", "generated-layered", fixtures::layered_dwfx_package());
  // Two sheets with the same content, one wide and one tall, so that page sizes and a name outside
  // ASCII are covered along with a second page.
  add_package(corpora, "open_dwfx", "dwfx_entries", "generated-sheet-set",
              fixtures::sheet_set_dwfx_package({{"Planta", 420, 297, body}, {"Alçado", 297, 210, body}}));
  // The generator returns the page and its resource dictionary as separate parts. The dictionary
  // is stored under the name the generator gives, and the page reference is passed empty sizes
  // here, unlike the 420 by 297 above.
  const auto synthetic = fixtures::synthetic_fixed_page({.paths = 20, .glyphs = 5, .layers = 3, .brushes = 4});
  fixtures::DwfxBuilder large;
  large.opc_skeleton()
      .fixed_document("Documents/1/FixedDocument.fdoc", {{"Pages/1.fpage", {}, {}}})
      .part("Documents/1/Pages/1.fpage", synthetic.page)
      .part(synthetic.dictionary_name, synthetic.dictionary);
  add_package(corpora, "open_dwfx", "dwfx_entries", "generated-synthetic", large.build());
}

void generated_whip(Corpora& corpora) {
  const auto content = fixtures::WhipStreamContent()
                           .quoted("MicroStation")
                           .quoted("12/03/1999 10:00")
                           .placed_text(10, 10, "Alçado norte")
                           .text("Escala 1:100")
                           .bytes(fixtures::synthetic_jpeg(64, 48, 600))
                           .data();
  corpora.add("whip_scan", "generated-stream", content);
  // The entry list serves as a plain container here: the first name is loose text and the second
  // is empty. An empty name survives the round trip, as the separator is then followed directly by
  // the newline that ends the name.
  corpora.add("whip_scan", "generated-two-streams",
              fuzz::write_entry_list({{"(filler 'V'", content}, {"", fixtures::synthetic_jpeg(8, 8, 300)}}));
}

void generated_annotations(Corpora& corpora) {
  // The measurement agrees with the points, which lie 100 apart.
  AnnotationEntry distance{.id = "d1", .mode = "distance", .points = {{0, 0}, {100, 0}}, .measurement = 100,
                           .label = "1.00 m"};
  distance.color = "#ff0000";
  distance.arrow_end = true;
  AnnotationEntry area{.id = "a1", .mode = "area", .page_index = 1, .points = {{0, 0}, {1, 0}, {1, 1}},
                       .label = "1 m²"};
  // One label for each side of the closed triangle: the sides from (0,0) to (1,0) and on to (1,1)
  // are 1 long, and the way back is the square root of 2, about 1.41.
  area.segment_labels = std::vector<std::string>{"1", "1", "1.41"};
  area.filled = true;
  area.scale_xaml_to_mm = 0.2645;
  corpora.add("annotations", "generated-records", annotation_entries_to_json({distance, area}).dump());
  // The same kind of record with its fields told apart by position instead of by name. The nulls
  // hold the places of absent fields, so removing one would shift every value after it.
  corpora.add("annotations", "generated-array-form",
              std::string("[[\"n1\",\"text\",0,[{\"x\":1,\"y\":2}],0,\"nota\",null,null,\"#000\",null,\"n\","
                          "\"t\",false,\"solid\",1.5,null,null,null,true,null,null,null,null,null]]"));
}

// The file as qpdf writes it back: with object and cross-reference streams, or encrypted (AES-128,
// empty user password) so the reader's decryption path is reached. AES-256 would reach the same path
// behind a key derivation that takes a fifth of a second under the sanitizers, on every run of the seed.
Bytes rewritten_pdf(const Bytes& pdf, bool encrypt) {
  // qpdf reports a file it cannot read or write by throwing. Catching it here costs one seed and
  // lets the rest be made.
  try {
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    // qpdf reads from this memory as it needs objects, so the bytes have to outlive the QPDF
    // object; the caller's vector does.
    qpdf.processMemoryFile("seed", reinterpret_cast<const char*>(pdf.data()), pdf.size());
    QPDFWriter writer(qpdf);
    writer.setOutputMemory();
    // Without this the file identifier would differ at each run of the tool.
    writer.setStaticID(true);
    if (encrypt) {
      writer.setR4EncryptionParametersInsecure("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true,
                                               true);
    } else {
      writer.setObjectStreamMode(qpdf_o_generate);
    }
    writer.write();
    // The buffer is there only after write() has finished, and its bytes are copied out because it
    // is released with the shared pointer.
    const auto buffer = writer.getBufferSharedPointer();
    return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavro-fuzz-seeds: cannot rewrite a PDF seed: %s\n", error.what());
    // The callers add this result like any other, so a failed rewrite leaves seeds of zero length.
    return {};
  }
}

void generated_pdf(Corpora& corpora) {
  fixtures::PdfFileBuilder builder;
  // One stream that touches many operators: path building and painting, clipping, dashes, colours
  // in several spaces, marked content, text placing and spacing, and a form drawn at the end.
  const std::string content =
      "q 2 0 0 2 10 10 cm /GS gs 1 0 0 RG [3 1] 0 d 1 J 1 j 0 0 m 100 0 l 50 80 100 100 0 100 c 5 5 10 10 v "
      "h W n /OC /P BDC 0.5 g 10 10 50 50 re B* EMC /CS0 cs 0.2 0.4 0.6 sc 0 0 1 0 k 1 1 20 20 re f* Q "
      "BT /F1 12 Tf 14 TL 72 700 Td (Planta) Tj T* [(Pi) -120 (so) 40 (1)] TJ 2 Tc 3 Tw 90 Tz (Corte) ' ET /X1 Do";
  // Each add returns the object's number, which the dictionaries below need for their references,
  // so the parts are added before the page that uses them.
  const int stream = builder.add_stream("/Filter /FlateDecode", fixtures::flate_compress(content));
  const int layer = builder.add("<< /Type /OCG /Name (Paredes) >>");
  const int font = builder.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
                               "[65 /Aacute /ccedilla] >> >>");
  const int form = builder.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 5 5]",
                                      "0 0 m 50 50 l S");
  // The keys have to match the names the content stream uses: /GS for gs, /P for the marked
  // content, /CS0 for cs, /F1 for Tf and /X1 for Do. A name missing here would leave its operator
  // without a target.
  const std::string resources = "/Resources << /ExtGState << /GS << /LW 2 /CA 0.5 >> >> /Properties << /P " +
                                fixtures::pdf_ref(layer) + " >> /ColorSpace << /CS0 /DeviceRGB >> /Font << /F1 " +
                                fixtures::pdf_ref(font) + " >> /XObject << /X1 " + fixtures::pdf_ref(form) + " >> >>";
  const std::string annotations =
      "/Annots [<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] >> << /Subtype /Line /L [0 0 100 100] /Rect "
      "[0 0 100 100] >> << /Subtype /FreeText /Rect [10 10 90 30] /Contents (Nota) >>]";
  // The same list is given as all the layers and as those switched off, so the drawing between BDC
  // and EMC belongs to a layer that starts hidden.
  const std::string layers = "[" + fixtures::pdf_ref(layer) + "]";
  const auto pdf = fixtures::pdf_with_pages(
      builder, {"/Contents " + fixtures::pdf_ref(stream) + " " + resources + " /Rotate 90 " + annotations},
      "/MediaBox [0 0 612 792]", "/OCProperties << /OCGs " + layers + " /D << /OFF " + layers + " >> >>");
  add_pdf(corpora, "generated-operators", pdf);
  const Bytes sheet_set = fixtures::pdf_sheet_set(2);
  add_pdf(corpora, "generated-sheet-set", sheet_set);
  // The plain sheet set is rewritten with object streams and the operator page with encryption, so
  // each rewritten seed has a counterpart that a reader can take without those steps.
  add_pdf(corpora, "generated-object-streams", rewritten_pdf(sheet_set, false));
  add_pdf(corpora, "generated-encrypted", rewritten_pdf(pdf, true));
  add_pdf(corpora, "generated-image-sheets", fixtures::pdf_image_sheets(1));
  add_pdf(corpora, "generated-text-pages", fixtures::pdf_text_pages(1));
  // The differences start at code 97 and count up, so "a" shows glyph /A and "b" shows /B. The
  // last two bytes have no entry there and depend on the font's base encoding.
  add_pdf(corpora, "generated-type1-font",
          fixtures::simple_type1_font_pdf(fixtures::type1_program(fixtures::tiny_type1_parts()), false, "ab\xC1O",
                                          "<< /Differences [97 /A /B] >>"));
  // Here just "x", code 120, is remapped, to /B; "A" and "Z" are left to the base encoding.
  add_pdf(corpora, "generated-type1c-font",
          fixtures::simple_type1_font_pdf(fixtures::tiny_type1c_program(), true, "xAZ", "<< /Differences [120 /B] >>"));

  // A 200-inch sheet whose text is tiny under a large matrix: the raster export's font sizes at their extreme.
  fixtures::PdfFileBuilder long_sheet;
  // The font size of 0.1 is scaled by 3000 to 300 units, and the offset of 0.1 likewise to 300, so
  // the text lands inside the sheet, which is 14400 by 720 units, or 200 by 10 inches at 72 units
  // to the inch.
  const int tiny_text = long_sheet.add_stream("", "q 3000 0 0 3000 0 0 cm BT /F1 0.1 Tf 0.1 0.1 Td (Corte) Tj ET Q");
  const int helvetica = long_sheet.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  add_pdf(corpora, "generated-200-inch-sheet",
          fixtures::pdf_with_pages(long_sheet,
                                   {"/Contents " + fixtures::pdf_ref(tiny_text) + " /Resources << /Font << /F1 " +
                                    fixtures::pdf_ref(helvetica) + " >> >>"},
                                   "/MediaBox [0 0 14400 720]", ""));
}

// A file that cannot be opened gives no bytes, just as an empty one does.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An unsigned package and the same package signed by a test signer, for signature verification.
void generated_signatures(Corpora& corpora) {
  const fixtures::ScratchDir dir;
  const Bytes unsigned_package = fixtures::signable_dwfx_package();
  // Signing works from file to file, so the unsigned package is written to disk first.
  const fs::path unsigned_path = dir.write("unsigned.dwfx", unsigned_package);
  const fixtures::TestPki pki = fixtures::make_test_pki();
  const sign::PackageSigning signing{unsigned_path, dir.path() / "signed.dwfx", "2025-06-01T10:20:30Z",
                                     "Aprovado", pki.signer.certificate_der()};
  // The signer receives a digest and returns a signature, so the key stays inside pki. The lambda
  // holds pki by reference and must not be used after this function ends.
  const auto signer = [&pki](const sign::Sha256Digest& digest) -> Result<Bytes, sign::SignError> {
    return pki.signer.sign_sha256_digest(digest);
  };
  // The package is signed while this list is being built, before its output is read. If signing
  // fails the bytes are empty, no entry list comes out of them, and the unsigned seed is added
  // alone.
  for (const auto& [name, zip] : {std::pair{"generated-unsigned", unsigned_package},
                                  std::pair{"generated-signed", sign::sign_package(signing, signer)
                                                                    ? read_file(signing.output)
                                                                    : Bytes()}}) {
    if (auto list = entry_list_of_zip(zip)) corpora.add("package_signatures", name, *list);
  }
}

// Call sequences for the command layer: each opens a scratch fixture and asks for its outputs and edits.
void generated_calls(Corpora& corpora) {
  const auto line = [](std::string_view command, std::string_view arguments) {
    // A call is one command byte, its JSON arguments and a newline. "open_file" is first in the
    // list, so its byte is 0, and the string is built with a length to keep that zero. A name not
    // in the list would also give 0 and pass for "open_file".
    return std::string(1, fuzz::dispatch_command_byte(command)) + std::string(arguments) + "\n";
  };
  const std::string views = line("get_document_info", R"({"docId":"@0"})") +
                            line("get_page_svg", R"({"docId":"@0","pageIndex":0})") +
                            line("get_page_geometry_bin", R"({"docId":"@0","pageIndex":0,"tolerance":0.5})") +
                            line("get_layers", R"({"docId":"@0","pageIndex":0})") +
                            line("get_page_texts", R"({"docId":"@0"})");
  for (const char* fixture : {"a.dwfx", "b.dwf", "c.pdf"}) {
    // The pieces join into {"path":"$a.dwfx"} for the first fixture. This line leads every
    // sequence in the loop, because the calls after it refer to "@0".
    const std::string open = line("open_file", std::string(R"({"path":"$)") + fixture + R"("})");
    corpora.add("dispatch", std::string("views-") + fixture, as_bytes(open + views));
    // Order matters here: the lines up to the merge name "@0", and the ones after it name "@1".
    // The merge lists the same document twice, so that there are pages to reorder and remove.
    corpora.add("dispatch", std::string("edits-") + fixture,
                as_bytes(open + line("rename_page", R"({"docId":"@0","index":0,"newName":"Nova"})") +
                         line("merge_documents", R"({"docIds":["@0","@0"]})") +
                         line("reorder_pages", R"({"docId":"@1","from":0,"to":1})") +
                         line("remove_page", R"({"docId":"@1","index":0})") +
                         line("get_page_names", R"({"docId":"@1"})")));
    // The measured points are (0,0) and (3,4), which lie 5 apart before any scale is applied.
    corpora.add("dispatch", std::string("outputs-") + fixture,
                as_bytes(open + line("export_pdf", R"({"docId":"@0","outputPath":"$o.pdf","vectorial":true})") +
                         line("save_as_dwfx", R"({"docId":"@0","outputPath":"$o.dwfx","annotations":[]})") +
                         line("measure_distance", R"({"docId":"@0","pageIndex":0,"points":[[0,0],[3,4]]})") +
                         line("verify_signatures", R"({"docId":"@0"})")));
  }
  // These calls take paths instead of document ids, so no open_file comes first, and one sequence
  // outside the loop is enough.
  corpora.add("dispatch", "files",
              as_bytes(line("convert_to_dwfx", R"({"inputPath":"$b.dwf","outputPath":"$x.dwfx"})") +
                       line("scan_folder_for_documents", R"({"folderPath":"$"})") +
                       line("cmd_compare_get_two_documents", R"({"docAPath":"$a.dwfx","docBPath":"$c.pdf"})")));
}

// A drawing from disk, in every corpus its kind belongs to.
void add_file(Corpora& corpora, const fs::path& path) {
  // Lower case lets "PLAN.DWF" count as a DWF. A file with any other extension than those below is
  // passed over without a message.
  const std::string extension = ascii_lower(path.extension().string());
  const std::string name = path.filename().string();
  const Bytes bytes = read_file(path);
  if (extension == ".dwf") {
    corpora.add("open_dwf", name, bytes);
    corpora.add("zip_archive", name, bytes);
    // A DWF that is not a zip has no entry list and stays in the two corpora above.
    if (auto list = entry_list_of_zip(bytes)) corpora.add("dwf_package", name, *list);
  } else if (extension == ".dwfx") {
    add_package(corpora, "open_dwfx", "dwfx_entries", name, bytes);
  } else if (extension == ".xps" || extension == ".oxps") {
    // XPS files have a loader corpus of their own but share the entry list corpus with DWFx, and
    // through it also reach the output and XAML targets.
    add_package(corpora, "open_xps", "dwfx_entries", name, bytes);
  } else if (extension == ".pdf") {
    add_pdf(corpora, name, bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tavro-fuzz-seeds OUT_DIR [FILE...]\n");
    return 2;
  }
  Corpora corpora(argv[1]);
  generated_dwf(corpora);
  generated_dwfx(corpora);
  generated_whip(corpora);
  generated_annotations(corpora);
  generated_signatures(corpora);
  generated_pdf(corpora);
  generated_calls(corpora);
  // The named files come after the generated seeds, so one that bears the name of a generated seed
  // takes its place.
  for (int i = 2; i < argc; ++i) add_file(corpora, argv[i]);
  return 0;
}
