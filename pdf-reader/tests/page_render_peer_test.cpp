#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <optional>

#include <gtest/gtest.h>

#include "core/support/utf.hpp"
#include "core/svg/page_svg.hpp"
#include "core/tests/raster_compare.hpp"
#include "free_type_face.hpp"
#include "paint_counts.hpp"
#include "pdf-reader/embedded_font/cff_sfnt.hpp"
#include "pdf/raster/sheet_fonts.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/svg_drawings.hpp"
#include "tools/fixtures/type1_fonts.hpp"

namespace tavro::pdf_reader {
namespace {

namespace fs = std::filesystem;
using tavro::testing::GrayImage;

// Both pictures at one pixel per page unit.
constexpr int kDotsPerInch = 96;
// How far two drawings of one line may lie apart for the overlap, in pixels: anti-aliasing and rounding.
constexpr int kTolerancePixels = 1;

// The least agreement a page must reach with mupdf's drawing of it, as measured less a margin: the IoU of
// ink pixels, and the overlap of ink within kTolerancePixels (which forgives thin lines drawn a pixel
// wider or lighter by one of the two).
struct LeastAgreement {
  double iou;
  double overlap;
};

struct Agreement {
  double iou = 0, overlap = 0;
};

Document read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return testing::read_document({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
}

std::optional<GrayImage> mutool_page(const fs::path& pdf, std::size_t page, const fs::path& out) {
  const auto run = fixtures::run_tool({"mutool", "draw", "-q", "-r", std::to_string(kDotsPerInch), "-c", "gray", "-o",
                                       out.string(), pdf.string(), std::to_string(page)});
  if (run.status != 0) return std::nullopt;
  return tavro::testing::read_pgm(out);
}

// Each page of the file (up to max_pages): our page SVG drawn by librsvg with the page's own fonts,
// against mutool draw.
std::vector<Agreement> page_agreements(const fs::path& pdf, const fs::path& scratch, std::size_t max_pages) {
  const Document document = read_file(pdf);
  std::vector<Agreement> out;
  for (std::size_t i = 0; i < std::min(document.pages.size(), max_pages); ++i) {
    const auto theirs = mutool_page(pdf, i + 1, scratch / "page.pgm");
    if (!theirs) {
      ADD_FAILURE() << "mutool draw failed on page " << i + 1;
      return out;
    }
    const Page& page = document.pages[i];
    const pdf::SheetFonts fonts(page.resources);
    const GrayImage ours = tavro::testing::render_svg_gray(page_to_svg(page, true, theirs->width / page.width),
                                                           theirs->width, theirs->height);
    out.push_back({tavro::testing::ink_iou(ours, *theirs), tavro::testing::ink_overlap(ours, *theirs, kTolerancePixels)});
    std::printf("%s page %zu: IoU %.3f, overlap %.3f\n", pdf.filename().c_str(), i + 1, out.back().iou,
                out.back().overlap);
  }
  return out;
}

void expect_agreement(const fs::path& pdf, const fs::path& scratch, const LeastAgreement& least,
                      std::size_t max_pages = SIZE_MAX) {
  SCOPED_TRACE(pdf.filename().string());
  const std::vector<Agreement> pages = page_agreements(pdf, scratch, max_pages);
  EXPECT_FALSE(pages.empty());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_GE(pages[i].iou, least.iou) << "page " << i + 1;
    EXPECT_GE(pages[i].overlap, least.overlap) << "page " << i + 1;
  }
}

// The SVG fixtures drawn into PDFs by rsvg-convert (cairo): fills and strokes per page as mutool traces
// them, and the page as mupdf draws it. Measured IoU: planta 0.940 (its two texts: cairo embeds DejaVu as
// CFF, which the import leaves to a system font), curvas 0.991, transformacoes 0.965, cores 0.998,
// linhas-densas 0.757 (thousands of 0.57-unit hairlines, which librsvg draws a pixel wide and mupdf
// lighter); overlap 1.000 for all.
TEST(PdfPeers, SvgDrawingsThroughRsvgConvertMatchMupdf) {
  ASSERT_TRUE(fixtures::tool_available("rsvg-convert")) << "rsvg-convert is missing: run scripts/install-deps";
  const std::map<std::string, LeastAgreement> least = {
      {"planta", {0.90, 0.99}},         {"curvas", {0.97, 0.99}}, {"transformacoes", {0.93, 0.99}},
      {"cores", {0.97, 0.99}},          {"linhas-densas", {0.70, 0.99}},
  };
  const fixtures::ScratchDir scratch;
  std::size_t drawings = 0;
  for (const fixtures::SvgDrawing& drawing : fixtures::svg_drawings()) {
    SCOPED_TRACE(drawing.name);
    const fs::path svg = scratch.write(drawing.name + ".svg", drawing.svg);
    const fs::path pdf = scratch.path() / (drawing.name + ".pdf");
    ASSERT_EQ(fixtures::run_tool({"rsvg-convert", "-f", "pdf", "-o", pdf.string(), svg.string()}).status, 0);
    testing::expect_paint_counts_of_mupdf(pdf.string());
    ASSERT_TRUE(least.contains(drawing.name));
    expect_agreement(pdf, scratch.path(), least.at(drawing.name));
    ++drawings;
  }
  EXPECT_EQ(drawings, least.size());
}

// Small cases of one fault each: an embedded simple TrueType (bold serif) drawn in its own glyphs, and
// characters placed by the widths of a font that is not embedded (mupdf and the system stand in different
// sans-serif letters). Measured IoU: TrueType 0.909, widths 0.742; overlap 1.000, 0.964.
TEST(PdfPeers, PdfCaseTextDrawsAsMupdfDrawsIt) {
  const fs::path cases = fixtures::real_files_dir().parent_path() / "pdf-cases";
  if (!fs::is_directory(cases)) SKIP_OR_FAIL_UNDER_CI("PDF cases expected in " << cases.string());
  const fixtures::ScratchDir scratch;
  expect_agreement(cases / "embedded-truetype-ignored.pdf", scratch.path(), {0.88, 0.99});
  expect_agreement(cases / "widths-ignored.pdf", scratch.path(), {0.70, 0.94});
}

// The real PDFs' pages against mupdf's drawing. Text is where they differ: the schematic's fonts are not
// embedded (both stretch a stand-in to the widths, mupdf its own serif, we the system's serif and sans).
// The map's storm symbols are glyphs of a bare CFF font without ToUnicode. Measured IoU: die-cut 0.836,
// drawing frame 0.974, map 0.962, schematic 0.764; overlap 1.000, 1.000, 1.000, 0.995.
TEST(PdfPeers, RealDrawingsPageSvgOverlapsMupdfsDrawing) {
  REAL_FILES_OR_SKIP(real_files);
  const std::map<std::string, LeastAgreement> least = {
      {"die-cut-drawing.pdf", {0.80, 0.99}},
      {"drawing-frame-22x17in-layers.pdf", {0.95, 0.99}},
      {"gis-map-layers-geo-measure.pdf", {0.92, 0.99}},
      {"schematic-sheet-a3.pdf", {0.74, 0.97}},
  };
  const fixtures::ScratchDir scratch;
  for (const auto& [file, agreement] : least) expect_agreement(real_files / "pdf" / file, scratch.path(), agreement);
}

const std::string kCffFontPdf = std::string(TAVRO_SOURCE_DIR) + "/pdf-reader/tests/peers/cff_font_pdf.js";

fs::path cff_font_pdf(const fs::path& dir, bool to_unicode) {
  const fs::path pdf = dir / (to_unicode ? "cff.pdf" : "cff-sem-tounicode.pdf");
  std::vector<std::string> argv{"mutool", "run", kCffFontPdf, pdf.string()};
  if (!to_unicode) argv.push_back("without-tounicode");
  EXPECT_EQ(fixtures::run_tool(argv).status, 0);
  return pdf;
}

std::string page_text(const std::vector<Primitive>& primitives) {
  std::string text;
  for (const Primitive& primitive : primitives) {
    if (const auto* shown = get_if_unboxed<Text>(&primitive)) text += shown->text;
    if (const auto* group = std::get_if<ClipGroup>(&primitive)) text += page_text(group->children);
  }
  return text;
}

// A bare CFF program (mupdf's built-in Times, written as a Type0 font) becomes an OpenType font resource
// whose glyphs draw the page's text as mupdf does; without a ToUnicode map each glyph is shown through a
// private-use character. Measured IoU 0.900 both ways (anti-aliased edges of 36-point letters), overlap
// 1.000.
TEST(PdfPeers, BareCffFontsShowInTheirOwnGlyphs) {
  const fixtures::ScratchDir scratch;
  for (const bool to_unicode : {true, false}) {
    SCOPED_TRACE(to_unicode ? "with ToUnicode" : "without ToUnicode");
    const fs::path pdf = cff_font_pdf(scratch.path(), to_unicode);
    const Page page = read_file(pdf).pages.at(0);
    ASSERT_EQ(page.resources.size(), 1u);
    EXPECT_EQ(page.resources[0].mime, "font/otf");
    const std::string text = page_text(page.primitives);
    const std::u32string characters = utf8_to_code_points(text);
    if (to_unicode) {
      EXPECT_EQ(text, "Planta 1:100");
    }
    ASSERT_EQ(characters.size(), 12u);
    const testing::FreeTypeFace face(page.resources[0].data.vector());
    ASSERT_TRUE(face.loaded());
    for (const char32_t c : characters) {
      if (!to_unicode) {
        EXPECT_GE(c, U'\U000F0000');
      }
      EXPECT_NE(face.glyph(c), 0u) << std::hex << std::uint32_t(c);
    }
    expect_agreement(pdf, scratch.path(), {0.87, 0.99});
  }
}

// The CFF table of an OpenType program.
std::vector<std::uint8_t> cff_table(const std::vector<std::uint8_t>& sfnt) {
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{sfnt[at]} << 24 | std::uint32_t{sfnt[at + 1]} << 16 | std::uint32_t{sfnt[at + 2]} << 8 | sfnt[at + 3];
  };
  for (std::size_t record = 12; record + 16 <= sfnt.size(); record += 16) {
    if (std::string(sfnt.begin() + record, sfnt.begin() + record + 4) == "CFF ") {
      return {sfnt.begin() + u32(record + 8), sfnt.begin() + u32(record + 8) + u32(record + 12)};
    }
  }
  return {};
}

// Truncated and bit-flipped CFF programs are refused or wrapped, never read outside (the sanitizer build
// runs this too).
TEST(PdfPeers, DamagedCffProgramsAreWrappedOrRefused) {
  const fixtures::ScratchDir scratch;
  const Page page = read_file(cff_font_pdf(scratch.path(), true)).pages.at(0);
  ASSERT_EQ(page.resources.size(), 1u);
  const std::vector<std::uint8_t> cff = cff_table(page.resources[0].data.vector());
  ASSERT_GT(cff.size(), 1000u);
  const std::unordered_map<std::uint32_t, double> widths{{1, 500}};
  std::size_t wrapped = 0;
  for (int cut = 0; cut < 20; ++cut) {
    wrapped += wrap_cff_program(std::span(cff).first(cff.size() * cut / 20), widths, 1000).has_value();
  }
  std::mt19937 random(5);
  for (int variant = 0; variant < 300; ++variant) {
    std::vector<std::uint8_t> damaged = cff;
    // Most flips land in the header, the indexes and the top dictionary, where offsets are read.
    for (int flip = 0; flip < 3; ++flip) damaged[random() % 256] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    wrapped += wrap_cff_program(damaged, widths, 1000).has_value();
  }
  EXPECT_GT(wrapped, 0u);
}

// The tiny Type 1 and bare CFF programs of the fixtures, shown through Differences and their own
// encodings, drawn in their glyphs as mupdf draws them. Measured IoU: Type 1 0.961, Type1C 0.989; overlap
// 1.000 (in the system font before: IoU 0.31 and 0.29).
TEST(PdfPeers, SimpleType1FontsDrawAsMupdfDrawsThem) {
  const fixtures::ScratchDir scratch;
  const fs::path type1 = scratch.write(
      "type1.pdf", fixtures::simple_type1_font_pdf(fixtures::type1_program(fixtures::tiny_type1_parts()), false,
                                                   "ab\xC1O", "<< /Differences [97 /A /B] >>"));
  const fs::path type1c = scratch.write(
      "type1c.pdf", fixtures::simple_type1_font_pdf(fixtures::tiny_type1c_program(), true, "xAZ",
                                                    "<< /Differences [120 /B] >>"));
  expect_agreement(type1, scratch.path(), {0.93, 0.99});
  expect_agreement(type1c, scratch.path(), {0.95, 0.99});
}

// Manuals typeset by pdfTeX embed subsets of Type 1 programs (Nimbus, URW Palladio, and Computer Modern
// in its own encoding): each becomes a font resource that passes the sanitizer, and the first pages draw
// in them as mupdf draws them. Measured IoU of the first three pages 0.647 to 0.745 (anti-aliased edges of
// 10-point letters), overlap 1.000 (in the system font before: IoU 0.43 to 0.53, overlap 0.94 to 0.98).
TEST(PdfPeers, PdfTexManualsDrawInTheirEmbeddedType1Programs) {
  const fixtures::ScratchDir scratch;
  const char* const manuals[] = {"/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
                                 "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz"};
  for (const char* manual : manuals) {
    if (!fs::exists(manual)) SKIP_OR_FAIL_UNDER_CI(manual << " is missing: run scripts/install-deps");
    fs::path pdf = manual;
    if (pdf.extension() == ".gz") {
      const auto unpacked = fixtures::run_tool({"gzip", "-dc", pdf.string()});
      pdf = scratch.write(pdf.stem().string(), unpacked.output);
    }
    SCOPED_TRACE(pdf.filename().string());
    std::set<std::string> fonts;
    for (const Page& page : read_file(pdf).pages) {
      for (const Resource& resource : page.resources) {
        if (resource.kind != ResourceKind::Font || !fonts.insert(resource.name).second) continue;
        EXPECT_EQ(resource.mime, "font/otf");
        EXPECT_TRUE(testing::font_sanitizes(resource.data.vector(), resource.name));
      }
    }
    EXPECT_GE(fonts.size(), 6u);  // as pdffonts lists them
    expect_agreement(pdf, scratch.path(), {0.60, 0.99}, 3);
  }
}

}  // namespace
}  // namespace tavro::pdf_reader
