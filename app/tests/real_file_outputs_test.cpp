#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "app/tests/dispatch_call.hpp"
#include "core/support/json.hpp"
#include "core/svg/page_svg.hpp"
#include "pdf/raster/sheet_fonts.hpp"
#include "pdf/raster/svg_raster.hpp"
#include "pdf/raster/text_outlines.hpp"
#include "core/tests/raster_compare.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/real_files.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;
using testing::call;

// Pictures are compared at this many pixels on the longer side.
constexpr double kComparePixels = 1000;
// The page SVG is compared as the raster export writes it at this resolution: strokes thinner than one
// of its pixels a pixel wide, the others at their width.
constexpr double kRasterDpi = 300;
// The resolutions the raster export is asked for and the print file is drawn at.
constexpr double kRasterExportDpi = 72;
constexpr double kPrintDpi = 150;
// The least share of the words of the sheets' texts that each PDF output must still hold.
constexpr double kLeastWordsKept = 0.9;

// The words (runs of letters and digits) of a text.
std::multiset<std::string> words_of(const std::string& text) {
  std::multiset<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

// The share of wanted words that the found text holds (1 when none are wanted).
double words_kept(const std::multiset<std::string>& wanted, const std::string& found) {
  if (wanted.empty()) return 1;
  const std::multiset<std::string> have = words_of(found);
  std::size_t kept = 0;
  for (auto it = wanted.begin(); it != wanted.end(); it = wanted.upper_bound(*it))
    kept += std::min(wanted.count(*it), have.count(*it));
  return static_cast<double>(kept) / static_cast<double>(wanted.size());
}

// Page `page` (from 1) of a PDF as poppler draws it in grey at that resolution.
std::optional<tavro::testing::GrayImage> poppler_page(const fs::path& pdf, std::size_t page, double dpi,
                                                      const fs::path& scratch) {
  const fs::path stem = scratch / "poppler";
  const auto run = fixtures::run_tool({"pdftoppm", "-gray", "-singlefile", "-r", std::to_string(dpi), "-f",
                                       std::to_string(page), "-l", std::to_string(page), pdf.string(), stem.string()});
  if (run.status != 0) return std::nullopt;
  return tavro::testing::read_pgm(stem.string() + ".pgm");
}

// Page `page` of a PDF or an XPS package (under an XPS name) as mutool draws it in grey at that
// resolution.
std::optional<tavro::testing::GrayImage> mutool_page(const fs::path& file, std::size_t page, double dpi,
                                                     const fs::path& scratch) {
  const fs::path out = scratch / "mutool.pgm";
  const auto run = fixtures::run_tool({"mutool", "draw", "-q", "-c", "gray", "-r", std::to_string(dpi), "-o",
                                       out.string(), file.string(), std::to_string(page)});
  if (run.status != 0) return std::nullopt;
  return tavro::testing::read_pgm(out);
}

// How far two drawings of one line may lie apart for the overlap, in pixels: the rasterizers' own
// anti-aliasing and where each puts a glyph within a pixel (mutool rounds, poppler floors, librsvg
// neither).
constexpr int kTolerancePixels = 1;

// How far two pictures of one sheet agree: the IoU of their ink, and the overlap of their ink within
// kTolerancePixels.
struct Agreement {
  double iou = 0, near = 0;
};

// Both pictures are drawn from the page's top-left corner at one scale; the peers round the page's
// far sides to whole pixels each their own way, so the pixels both have are compared.
Agreement agreement_of(const tavro::testing::GrayImage& a, const tavro::testing::GrayImage& b) {
  const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  const auto a_part = tavro::testing::top_left(a, width, height), b_part = tavro::testing::top_left(b, width, height);
  return {tavro::testing::ink_iou(a_part, b_part), tavro::testing::ink_overlap(a_part, b_part, kTolerancePixels)};
}

// Page `page` of a raster PDF drawn by mutool at its own resolution, against the page SVG drawn by
// librsvg on the same pixel grid as the raster export draws it (its texts as glyph outlines). mutool
// puts each pixel of an image at its own resolution on one pixel; poppler resamples it.
std::optional<Agreement> raster_agreement(const fs::path& pdf, std::size_t page, const Page& sheet, double dpi,
                                          const fs::path& scratch) {
  const auto drawn = mutool_page(pdf, page, dpi, scratch);
  if (!drawn) return std::nullopt;
  const double scale = dpi / 96;
  RasterSvgs svgs = page_to_raster_svgs(sheet, scale, pdf::kMaxSvgElements);
  pdf::outline_texts(svgs, sheet.resources);
  const pdf::SheetFonts fonts(sheet.resources);
  const auto svg = tavro::testing::render_svg_gray_at(svgs.documents.front(), drawn->width, drawn->height, scale);
  return agreement_of(*drawn, svg);
}

// The lesser figures of two agreements.
Agreement weaker(const Agreement& a, const Agreement& b) { return {std::min(a.iou, b.iou), std::min(a.near, b.near)}; }

// The least agreement of the raster export and the print file with the page SVG at their own
// resolutions, where every real file's sheets match pixel for pixel (1.000 / 1.000).
constexpr Agreement kLeastAtOwnResolution{0.98, 0.98};

// How far the outputs of one sheet agree at kComparePixels, each pair drawn by one peer so that only
// the drawings differ, not the rasterisers: the page SVG against the source file (by mutool; none for
// DWF, which mutool does not read), the vector PDF against the page SVG (the weaker of poppler's and
// mutool's) and the saved DWFx against the page SVG (by mutool). The page SVG reaches the peers as librsvg draws it into a
// PDF: its shapes and glyphs as the raster export and print draw them. The raster export and the print
// file are held to the page SVG at their own resolutions, pixel for pixel: mutool's drawing of each
// page against librsvg's drawing of the SVG on the same grid.
struct SheetAgreement {
  std::string file;
  std::size_t sheet = 0;
  std::optional<Agreement> source;
  Agreement vector, dwfx, raster, print;
};

std::string figures(const Agreement& agreement) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f / %.3f", agreement.iou, agreement.near);
  return text;
}

void print_table(std::vector<SheetAgreement> table) {
  std::sort(table.begin(), table.end(), [](const SheetAgreement& a, const SheetAgreement& b) {
    return std::tie(a.file, a.sheet) < std::tie(b.file, b.sheet);
  });
  std::printf("IoU / overlap within %d px\n", kTolerancePixels);
  std::printf("| file | sheet | SVG vs source (mutool) | vector PDF vs SVG (poppler, mutool) | DWFx vs SVG (mutool) "
              "| raster export vs SVG | print vs SVG |\n|---|---|---|---|---|---|---|\n");
  for (const SheetAgreement& row : table) {
    const std::string source = row.source ? figures(*row.source) : "-";
    std::printf("| %s | %zu | %s | %s | %s | %s | %s |\n", row.file.c_str(), row.sheet, source.c_str(),
                figures(row.vector).c_str(), figures(row.dwfx).c_str(), figures(row.raster).c_str(),
                figures(row.print).c_str());
  }
  std::fflush(stdout);
}

// The least figures of every sheet of a real file that opens, as measured less 0.02 (each figure is
// the file's weakest sheet), against the source (mutool), of the vector PDF and of the saved DWFx.
// Within a pixel the outputs agree; the IoU is lower where lines and glyphs are a pixel or two wide,
// as texts and plots are at this size: in the PDF that librsvg and cairo make of the page SVG a line's
// glyphs drift from the SVG's places, up to half a point at the end of a long line. Fonts a PDF does
// not embed (the schematic) are stand-ins stretched to the file's widths, mupdf's own serif against
// the system's serif and sans.
struct RealFile {
  const char* name;  // under the real-files folder
  std::array<Agreement, 3> least;
};

// Shows a case by its file in test listings, not by the bytes of its figures.
void PrintTo(const RealFile& file, std::ostream* out) { *out << file.name; }

const RealFile kFilesThatOpen[] = {
    {"pdf/die-cut-drawing.pdf", {{{0.94, 0.98}, {0.95, 0.98}, {0.96, 0.98}}}},
    {"pdf/drawing-frame-22x17in-layers.pdf", {{{0.97, 0.98}, {0.97, 0.98}, {0.95, 0.98}}}},
    {"dwfx-tyrannosaurus.dwfx", {{{0.96, 0.98}, {0.97, 0.98}, {0.96, 0.98}}}},
    {"pdf/gis-map-layers-geo-measure.pdf", {{{0.97, 0.98}, {0.98, 0.98}, {0.97, 0.98}}}},
    {"oxps-4-pages.oxps", {{{0.97, 0.98}, {0.97, 0.98}, {0.97, 0.98}}}},
    {"pdf/schematic-sheet-a3.pdf", {{{0.85, 0.97}, {0.97, 0.98}, {0.97, 0.98}}}},
    {"xps-4-docs-13-pages.xps", {{{0.95, 0.98}, {0.95, 0.98}, {0.95, 0.98}}}},
    {"xps-zip-data-descriptor.xps", {{{0.97, 0.98}, {0.97, 0.98}, {0.97, 0.98}}}},
};

class DispatcherTest : public ::testing::Test {
 protected:
  fixtures::ScratchDir dir;
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  std::mutex mutex;
  std::vector<std::string> printed;
  Dispatcher dispatcher{state, ShellHooks{.open_new_window = {},
                                          .open_print_file =
                                              [this](const std::string& path) -> Result<Unit, std::string> {
                                                std::lock_guard lock(mutex);
                                                printed.push_back(path);
                                                return Unit{};
                                              },
                                          .emit_event = {}}};

  CommandAnswer run(std::string_view name, const Json& args) { return *call(dispatcher, name, dump_json(args)); }
  Json ok(std::string_view name, const Json& args) {
    const CommandAnswer answer = run(name, args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << name << ": " << answer.error;
    return answer.kind == CommandAnswer::Kind::Json ? parse_json_strict(answer.json).value() : Json();
  }
};

// The files that open are exactly those with least figures below; the others are refused with their
// message, as the readers say.
TEST_F(DispatcherTest, TheRealFilesThatOpenAreTheOnesWithLeastFigures) {
  REAL_FILES_OR_SKIP(real_files);
  std::set<std::string> opened, listed;
  for (const RealFile& file : kFilesThatOpen) listed.insert(file.name);
  for (const auto& entry : fs::recursive_directory_iterator(real_files)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    if (run("open_file", {{"path", entry.path().string()}}).kind == CommandAnswer::Kind::Json)
      opened.insert(fs::relative(entry.path(), real_files).generic_string());
  }
  EXPECT_EQ(opened, listed);
}

class RealFileOutputs : public DispatcherTest, public ::testing::WithParamInterface<RealFile> {};

// A real file goes through every output: the page SVG, vector and raster export, save as PDF, the print
// file, and save as DWFx with a re-open. Peers check each output: qpdf finds the PDFs clean and
// pdftotext finds the sheets' words in them. How far the page SVG drawn by librsvg agrees with mutool's
// drawing of the source, and poppler's drawing of the vector PDF and mutool's of the saved DWFx with the
// page SVG, is printed as a table and held to the file's least figures.
TEST_P(RealFileOutputs, EveryOutputIsReadByThePeers) {
  REAL_FILES_OR_SKIP(real_files);
  for (const char* tool : {"qpdf", "pdftoppm", "pdftotext", "mutool"})
    if (!fixtures::tool_available(tool)) SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
  const fs::path source = real_files / GetParam().name;
  const std::string name = source.filename().string();
  const Json info = ok("open_file", {{"path", source.string()}});
  ASSERT_TRUE(info.is_object());
  const std::string id = info["id"].get<std::string>();
  const auto pages = info["page_count"].get<std::size_t>();
  const auto document = *state->get_document(id);
  const fs::path vector = dir.path() / "vector.pdf", raster = dir.path() / "raster.pdf",
                 saved = dir.path() / "saved.pdf", dwfx = dir.path() / "saved.dwfx";
  ok("export_pdf", {{"docId", id}, {"outputPath", vector.string()}});
  ok("export_pdf", {{"docId", id}, {"outputPath", raster.string()}, {"vectorial", false}, {"dpi", kRasterExportDpi}});
  ok("save_as_pdf", {{"docId", id}, {"outputPath", saved.string()}});
  ok("print_document", {{"docId", id}});
  ASSERT_EQ(printed.size(), 1u);
  ok("save_as_dwfx", {{"docId", id}, {"outputPath", dwfx.string()}});
  const Json reopened = ok("open_file", {{"path", dwfx.string()}});
  ASSERT_TRUE(reopened.is_object());
  EXPECT_EQ(reopened["page_count"].get<std::size_t>(), pages);
  const fs::path xps = dir.path() / "saved.xps";  // mutool reads XPS by its name
  fs::copy_file(dwfx, xps, fs::copy_options::overwrite_existing);

  std::string texts;
  for (const Json& text : ok("get_page_texts", {{"docId", id}})) texts += text.get<std::string>() + " ";
  const auto words = words_of(texts);
  for (const fs::path& pdf : {vector, raster, saved, fs::path(printed.front())}) {
    SCOPED_TRACE(pdf.filename().string());
    const auto check = fixtures::run_tool({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.status, 0) << check.output;
  }
  for (const fs::path& pdf : {vector, saved})
    EXPECT_GE(words_kept(words, fixtures::run_tool({"pdftotext", pdf.string(), "-"}).output), kLeastWordsKept)
        << pdf.filename();

  // mutool reads the XPS family (under an XPS name) and PDF; no DWF.
  const std::string source_ext = source.extension().string();
  std::optional<fs::path> source_for_mutool;
  if (source_ext == ".pdf") {
    source_for_mutool = source;
  } else if (source_ext != ".dwf") {
    source_for_mutool = dir.path() / "source.xps";
    fs::copy_file(source, *source_for_mutool, fs::copy_options::overwrite_existing);
  }
  std::vector<SheetAgreement> table;
  for (std::size_t i = 0; i < pages; ++i) {
    SCOPED_TRACE("sheet " + std::to_string(i + 1));
    const Page& page = document->pages[i];
    const double dpi = kComparePixels * 96 / std::max(page.width, page.height);
    const auto from_vector = poppler_page(vector, i + 1, dpi, dir.path());
    const auto from_dwfx = mutool_page(xps, i + 1, dpi, dir.path());
    ASSERT_TRUE(from_vector);
    ASSERT_TRUE(from_dwfx);
    EXPECT_FALSE(ok("get_page_svg", {{"docId", id}, {"pageIndex", i}}).get<std::string>().empty());
    // The SVG the raster export draws; its texts in the sheet's own fonts.
    const std::string svg = page_to_svg(page, true, kRasterDpi / 96);
    const fs::path svg_pdf = dir.path() / "svg.pdf";
    {
      const pdf::SheetFonts fonts(page.resources);
      ASSERT_TRUE(tavro::testing::write_svg_as_pdf(svg, svg_pdf));
    }
    const auto svg_by_poppler = poppler_page(svg_pdf, 1, dpi, dir.path());
    const auto svg_by_mutool = mutool_page(svg_pdf, 1, dpi, dir.path());
    ASSERT_TRUE(svg_by_poppler);
    ASSERT_TRUE(svg_by_mutool);
    const auto vector_by_mutool = mutool_page(vector, i + 1, dpi, dir.path());
    ASSERT_TRUE(vector_by_mutool);
    const auto from_raster = raster_agreement(raster, i + 1, page, kRasterExportDpi, dir.path());
    const auto from_print = raster_agreement(printed.front(), i + 1, page, kPrintDpi, dir.path());
    ASSERT_TRUE(from_raster);
    ASSERT_TRUE(from_print);
    SheetAgreement agreement{name,
                             i + 1,
                             std::nullopt,
                             weaker(agreement_of(*from_vector, *svg_by_poppler), agreement_of(*vector_by_mutool, *svg_by_mutool)),
                             agreement_of(*from_dwfx, *svg_by_mutool),
                             *from_raster,
                             *from_print};
    if (source_for_mutool) {
      const auto from_source = mutool_page(*source_for_mutool, i + 1, dpi, dir.path());
      ASSERT_TRUE(from_source);
      agreement.source = agreement_of(*svg_by_mutool, *from_source);
    }
    table.push_back(agreement);
  }
  print_table(table);
  const auto at_least = [](const Agreement& measured, const Agreement& floor, const char* what) {
    EXPECT_GE(measured.iou, floor.iou) << what << " IoU";
    EXPECT_GE(measured.near, floor.near) << what << " overlap";
  };
  const auto& [least_source, least_vector, least_dwfx] = GetParam().least;
  for (const SheetAgreement& row : table) {
    SCOPED_TRACE("sheet " + std::to_string(row.sheet));
    if (row.source) at_least(*row.source, least_source, "SVG vs source");
    at_least(row.vector, least_vector, "vector PDF vs SVG");
    at_least(row.dwfx, least_dwfx, "DWFx vs SVG");
    at_least(row.raster, kLeastAtOwnResolution, "raster export vs SVG");
    at_least(row.print, kLeastAtOwnResolution, "print vs SVG");
  }
}

// A test name from the file's name: its letters and digits.
std::string file_test_name(const ::testing::TestParamInfo<RealFile>& info) {
  std::string name;
  for (const char c : fs::path(info.param.name).stem().string())
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachRealFile, RealFileOutputs, ::testing::ValuesIn(kFilesThatOpen), file_test_name);

}  // namespace
}  // namespace tavro::app
