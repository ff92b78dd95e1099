#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "core/dwfx/package_reader.hpp"
#include "core/support/replace_file.hpp"
#include "pdf-reader/read_pdf.hpp"
#include "pdf/annot/inject.hpp"
#include "pdf/annotate.hpp"
#include "pdf/document.hpp"
#include "pdf/raster_export.hpp"
#include "peak_memory.hpp"
#include "tools/fixtures/fonts_images_xps.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/sheet_set_dwfx.hpp"

// Vector PDF export of a DWFx package (reading included) against mupdf's conversion of the same file,
// and raster export of a sheet set against mupdf's rendering of it (into a PDF, and into PNG pages).
namespace {

namespace fs = std::filesystem;
using tavro::fixtures::SheetSpec;

const tavro::fixtures::ScratchDir& scratch() {
  static const tavro::fixtures::ScratchDir dir;
  return dir;
}

// Polylines of 100 segments, each path a little apart from the previous.
std::string polyline_paths(std::size_t paths, double width, double height) {
  std::string body;
  body.reserve(paths * 1200);
  for (std::size_t p = 0; p < paths; ++p) {
    const double x0 = static_cast<double>(p * 37 % 1000) / 1000 * (width - 120);
    const double y0 = static_cast<double>(p * 61 % 997) / 997 * (height - 60);
    body += "<Path Stroke=\"#FF203040\" StrokeThickness=\"1\" Data=\"M " + std::to_string(x0) + "," +
            std::to_string(y0);
    for (int s = 1; s <= 100; ++s) body += " L " + std::to_string(x0 + s) + "," + std::to_string(y0 + (s * 7 % 50));
    body += "\"/>";
  }
  return body;
}

// The body with a short line of its own at height i, so that the sheets of a set differ and each is
// drawn (sheets of equal drawings are drawn once).
std::string sheet_body(const std::string& body, int i) {
  return body + "<Path Stroke=\"#FF000000\" StrokeThickness=\"1\" Data=\"M 5," + std::to_string(i) + " L 9," +
         std::to_string(i) + "\"/>";
}

fs::path write_package(const std::string& name, const std::vector<SheetSpec>& sheets) {
  const auto bytes = tavro::fixtures::sheet_set_dwfx_package(sheets);
  return scratch().write(name, bytes);
}

// A real file copied under an .xps name, which mupdf needs to read it as XPS; empty when absent.
fs::path real_file(const std::string& name) {
  const fs::path real = fs::path(TAVRO_REAL_FILES_DIR) / name;
  if (!fs::exists(real)) return {};
  const fs::path copy = scratch().path() / (fs::path(name).stem().string() + ".xps");
  if (!fs::exists(copy)) fs::copy_file(real, copy);
  return copy;
}

fs::path tyrannosaurus() { return real_file("dwfx-tyrannosaurus.dwfx"); }

fs::path three_hundred_sheets() {
  static const fs::path path = [] {
    std::vector<SheetSpec> sheets;
    const std::string body = polyline_paths(30, 1587, 1123);
    for (int i = 1; i <= 300; ++i) sheets.push_back({"Folha " + std::to_string(i), 1587, 1123, sheet_body(body, i)});
    return write_package("sheets-300.xps", sheets);
  }();
  return path;
}

fs::path million_segments() {
  static const fs::path path = write_package("segments-1m.xps", {{"Planta", 4494, 3179, polyline_paths(10'000, 4494, 3179)}});
  return path;
}

// 33 sheets, 30 embedded fonts (the system's DejaVu programs, over again when there are fewer) and
// 100 pictures; empty when no DejaVu font is installed.
fs::path fonts_and_images() {
  static const fs::path path = []() -> fs::path {
    const fs::path folder = "/usr/share/fonts/truetype/dejavu";
    std::vector<fs::path> programs;
    if (fs::is_directory(folder))
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".ttf") programs.push_back(entry.path());
    if (programs.empty()) return {};
    std::sort(programs.begin(), programs.end());
    std::vector<std::vector<std::uint8_t>> fonts;
    for (std::size_t i = 0; i < 30; ++i) {
      std::ifstream in(programs[i % programs.size()], std::ios::binary);
      fonts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::vector<std::uint8_t>> pictures;
    for (std::uint32_t i = 0; i < 100; ++i) pictures.push_back(tavro::fixtures::gradient_png(160, 120, i));
    return scratch().write("fonts-images-33.xps", tavro::fixtures::fonts_and_images_xps(33, fonts, pictures));
  }();
  return path;
}

void export_pdf(benchmark::State& state, const fs::path& package) {
  if (package.empty()) return state.SkipWithError("the input is absent (../shared/real-files, DejaVu fonts)");
  std::ifstream file(package, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  tavro::bench::reset_peak_memory();
  std::size_t size = 0;
  for (auto _ : state) {
    std::istringstream input(bytes);
    auto document = tavro::dwfx::read_dwfx(input);
    if (!document) return state.SkipWithError(document.error().message().c_str());
    const auto pdf = tavro::pdf::write_pdf(std::make_shared<const tavro::Document>(std::move(document).value()),
                                           std::nullopt);
    if (!pdf) return state.SkipWithError(pdf.error().message().c_str());
    size = pdf->size();
  }
  state.counters["pdf_MiB"] = double(size) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// The writer alone, on a document made beforehand, with its peak memory.
void time_write_pdf(benchmark::State& state, const std::shared_ptr<const tavro::Document>& document) {
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    const auto pdf = tavro::pdf::write_pdf(document, std::nullopt);
    if (!pdf) return state.SkipWithError(pdf.error().message().c_str());
    benchmark::DoNotOptimize(pdf->data());
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// The writer alone, on a document read beforehand.
void write_pdf_only(benchmark::State& state, const fs::path& package) {
  std::ifstream file(package, std::ios::binary);
  auto read = tavro::dwfx::read_dwfx(file);
  if (!read) return state.SkipWithError(read.error().message().c_str());
  time_write_pdf(state, std::make_shared<const tavro::Document>(std::move(read).value()));
}

void mutool_convert(benchmark::State& state, const fs::path& package) {
  if (package.empty()) return state.SkipWithError("the input is absent (../shared/real-files, DejaVu fonts)");
  if (!tavro::fixtures::tool_available("mutool")) return state.SkipWithError("mutool is not installed");
  const fs::path out = scratch().path() / "mutool.pdf";
  const fs::path memory = scratch().path() / "mutool-peak.txt";
  for (auto _ : state) {
    // GNU time writes the child's peak resident size in KiB.
    const auto run = tavro::fixtures::run_tool(
        {"/usr/bin/time", "-f", "%M", "-o", memory.string(), "mutool", "convert", "-o", out.string(), package.string()});
    if (run.status != 0) return state.SkipWithError("mutool convert failed");
  }
  double peak_kib = 0;
  std::ifstream(memory) >> peak_kib;
  state.counters["pdf_MiB"] = double(fs::file_size(out)) / (1 << 20);
  state.counters["peak_MiB"] = peak_kib / 1024;
}

// Every kind of annotation in turn, spread over the sheet.
std::vector<tavro::pdf::PdfAnnotation> many_annotations(std::size_t count, double width, double height) {
  static const char* const kModes[] = {"line", "arrow", "circle", "ellipse", "polygon", "cloud", "polyline", "arc", "text"};
  std::vector<tavro::pdf::PdfAnnotation> annotations;
  annotations.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i * 37 % 1000) / 1000 * (width - 100);
    const double y = static_cast<double>(i * 61 % 997) / 997 * (height - 100);
    tavro::pdf::PdfAnnotation a;
    a.mode = kModes[i % std::size(kModes)];
    a.points = {{x, y}, {x + 60, y + 10}, {x + 40, y + 70}, {x, y + 50}};
    a.filled = i % 2 == 0;
    a.name = "Revisão " + std::to_string(i);
    a.text = "Nota " + std::to_string(i);
    a.label = "2,5 m";
    annotations.push_back(std::move(a));
  }
  return annotations;
}

// 10,000 annotations put into the largest real PDF (loading, appearances and writing included).
void BM_InjectTenThousandAnnotations(benchmark::State& state) {
  const fs::path path = fs::path(TAVRO_REAL_FILES_DIR) / "pdf" / "die-cut-drawing.pdf";
  if (!fs::exists(path)) return state.SkipWithError("../shared/real-files is absent");
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  const auto document = tavro::read_pdf(bytes, "die-cut");
  if (!document) return state.SkipWithError(document.error().message().c_str());
  const tavro::Page& sheet = document->pages.front();
  const std::vector<std::vector<tavro::pdf::PdfAnnotation>> groups = {many_annotations(10'000, sheet.width, sheet.height)};
  tavro::bench::reset_peak_memory();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto annotated = tavro::pdf::inject_annotations(bytes, {sheet.height}, groups);
    if (!annotated) return state.SkipWithError(annotated.error().message().c_str());
    size = annotated->size();
  }
  state.counters["input_MiB"] = double(bytes.size()) / (1 << 20);
  state.counters["pdf_MiB"] = double(size) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// A blank sheet of 1600 x 1200 units.
std::shared_ptr<const tavro::Document> blank_sheet() {
  auto document = std::make_shared<tavro::Document>();
  tavro::Page sheet;
  sheet.width = 1600;
  sheet.height = 1200;
  document->pages = {sheet};
  return document;
}

// Annotations put into a one-sheet PDF of the writer's own: 20,000 measured lines, or one polyline
// of 100,000 points.
void inject_into_blank_sheet(benchmark::State& state, const std::vector<tavro::pdf::PdfAnnotation>& annotations) {
  const auto document = blank_sheet();
  const double height = document->pages.front().height;
  const auto bytes = tavro::pdf::write_pdf(document, std::nullopt);
  if (!bytes) return state.SkipWithError("the sheet was not written");
  const std::vector<std::vector<tavro::pdf::PdfAnnotation>> groups = {annotations};
  tavro::bench::reset_peak_memory();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto annotated = tavro::pdf::inject_annotations(*bytes, {height}, groups);
    if (!annotated) return state.SkipWithError(annotated.error().message().c_str());
    size = annotated->size();
  }
  state.counters["pdf_MiB"] = double(size) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// The same annotations written with the sheet by the vector export onto the disk, as the export
// command does.
void export_blank_sheet_with(benchmark::State& state, const std::vector<tavro::pdf::PdfAnnotation>& annotations) {
  const auto document = blank_sheet();
  const fs::path out = scratch().path() / "annotated-sheet.pdf";
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    const auto stream = [&](std::FILE* file) -> tavro::Result<tavro::Unit, std::string> {
      const auto pdf = tavro::pdf::write_pdf(document, std::nullopt, {}, annotations, file);
      if (!pdf) return tavro::fail(pdf.error().message());
      return tavro::Unit{};
    };
    const auto written = tavro::replace_file_streamed(out, "", stream);
    if (!written) return state.SkipWithError(written.error().c_str());
  }
  state.counters["pdf_MiB"] = double(fs::file_size(out)) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

std::vector<tavro::pdf::PdfAnnotation> measured_lines(std::size_t count) {
  std::vector<tavro::pdf::PdfAnnotation> lines(count);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double y = 10 + static_cast<double>(i % 1000);
    lines[i].mode = "line";
    lines[i].points = {{10, y}, {1500, y + 5}};
    lines[i].label = "1490.0 mm";
  }
  return lines;
}

tavro::pdf::PdfAnnotation long_polyline(std::size_t points) {
  tavro::pdf::PdfAnnotation polyline;
  polyline.mode = "polyline";
  polyline.label = "12345.6 mm";
  for (std::size_t i = 0; i < points; ++i) {
    const double t = static_cast<double>(i) / double(points);
    polyline.points.push_back({100 + 1400 * t, 600 + 500 * std::sin(t * 200)});
  }
  return polyline;
}

void BM_InjectTwentyThousandLines(benchmark::State& state) { inject_into_blank_sheet(state, measured_lines(20'000)); }
void BM_InjectLongPolyline(benchmark::State& state) { inject_into_blank_sheet(state, {long_polyline(100'000)}); }
// At two sizes, so that the times show whether the cost is linear in the number of annotations or points.
void BM_PdfExportMeasuredLines(benchmark::State& state) {
  export_blank_sheet_with(state, measured_lines(std::size_t(state.range(0))));
}
void BM_PdfExportLongPolyline(benchmark::State& state) {
  export_blank_sheet_with(state, {long_polyline(std::size_t(state.range(0)))});
}

fs::path twenty_sheets() {
  static const fs::path path = [] {
    std::vector<SheetSpec> sheets;
    const std::string body = polyline_paths(30, 1587, 1123);
    for (int i = 1; i <= 20; ++i) sheets.push_back({"Folha " + std::to_string(i), 1587, 1123, sheet_body(body, i)});
    return write_package("sheets-20.xps", sheets);
  }();
  return path;
}

// Raster export at state.range(0) dpi of a document read beforehand, into memory or (to_disk) onto a
// file as its pages are rendered.
void raster_export(benchmark::State& state, const fs::path& package, bool to_disk = false) {
  std::ifstream file(package, std::ios::binary);
  auto read = tavro::dwfx::read_dwfx(file);
  if (!read) return state.SkipWithError(read.error().message().c_str());
  const auto document = std::make_shared<const tavro::Document>(std::move(read).value());
  tavro::bench::reset_peak_memory();
  std::size_t size = 0;
  std::chrono::duration<double, std::milli> wall{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (to_disk) {
      const fs::path out = scratch().path() / "raster.pdf";
      const auto written = tavro::pdf::write_raster_pdf(document, double(state.range(0)), std::nullopt, out);
      wall += std::chrono::steady_clock::now() - start;
      if (!written) return state.SkipWithError(written.error().c_str());
      size = fs::file_size(out);
      continue;
    }
    const auto pdf = tavro::pdf::export_raster_pdf(document, double(state.range(0)), std::nullopt);
    wall += std::chrono::steady_clock::now() - start;
    if (!pdf) return state.SkipWithError(pdf.error().c_str());
    size = pdf->size();
  }
  // Wall milliseconds a sheet.
  state.counters["sheet_ms"] = wall.count() / double(state.iterations()) / double(document->pages.size());
  state.counters["pdf_MiB"] = double(size) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// mutool draw at state.range(0) dpi into out_pattern: a PDF of vector pages (mupdf's PDF output ignores
// the resolution), or one PNG a page (%d: the page number), a rasterisation like ours.
void mutool_draw(benchmark::State& state, const fs::path& package, const std::string& out_pattern) {
  if (!tavro::fixtures::tool_available("mutool")) return state.SkipWithError("mutool is not installed");
  const fs::path folder = scratch().path() / ("mutool-draw-" + std::to_string(state.range(0)) +
                                              fs::path(out_pattern).extension().string());
  fs::create_directories(folder);
  const fs::path memory = scratch().path() / "mutool-draw-peak.txt";
  const std::string dpi = std::to_string(state.range(0));
  for (auto _ : state) {
    const auto run = tavro::fixtures::run_tool({"/usr/bin/time", "-f", "%M %U %S", "-o", memory.string(), "mutool", "draw",
                                                "-q", "-r", dpi, "-o", (folder / out_pattern).string(),
                                                package.string()});
    if (run.status != 0) return state.SkipWithError("mutool draw failed");
  }
  // GNU time writes the child's peak resident size in KiB and its user and system seconds.
  double peak_kib = 0, user_s = 0, system_s = 0;
  std::ifstream(memory) >> peak_kib >> user_s >> system_s;
  std::uintmax_t size = 0;
  for (const auto& entry : fs::directory_iterator(folder)) size += entry.file_size();
  state.counters["out_MiB"] = double(size) / (1 << 20);
  state.counters["peak_MiB"] = peak_kib / 1024;
  state.counters["mutool_cpu_s"] = user_s + system_s;  // of the last run
}

// A hundred thousand sheets of one drawing of a thousand lines, as a file of many pages of one
// content is read.
std::shared_ptr<const tavro::Document> hundred_thousand_sheets_of_one_drawing() {
  tavro::Page drawing;
  for (int i = 0; i < 1000; ++i)
    drawing.primitives.push_back(tavro::Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 1}, 10, 10.0 + i, 800, 20.0 + i});
  auto document = std::make_shared<tavro::Document>();
  document->pages.assign(100000, drawing);
  return document;
}

// The vector writer draws the drawing once, and the file holds one content stream for every page.
void BM_PdfWriteHundredThousandSheetsOfOneDrawing(benchmark::State& state) {
  const auto document = hundred_thousand_sheets_of_one_drawing();
  tavro::bench::reset_peak_memory();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto pdf = tavro::pdf::write_pdf(document, std::nullopt);
    if (!pdf) return state.SkipWithError(pdf.error().message().c_str());
    size = pdf->size();
  }
  state.counters["pdf_MiB"] = double(size) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// Two thousand sheets of a thousand lines each, read apart and alike but for their last line: each
// is compared with a few earlier drawings of as many primitives, and all are drawn.
void BM_PdfWriteSheetsAlikeButTheLastLine(benchmark::State& state) {
  auto document = std::make_shared<tavro::Document>();
  for (int sheet = 0; sheet < 2000; ++sheet) {
    tavro::Page page;
    for (int i = 0; i < 1000; ++i) {
      const double end = i == 999 ? 20.0 + sheet : 20.0 + i;
      page.primitives.push_back(tavro::Line{{.dash = {}, .color = {0, 0, 0, 1}, .width = 1}, 10, 10.0 + i, 800, end});
    }
    document->pages.push_back(std::move(page));
  }
  time_write_pdf(state, document);
}

// A sheet of a few texts that give no advances, in the three generic families: the fixed cost of a
// small export, fonts found for those texts included.
void BM_PdfWriteSheetOfPlainTexts(benchmark::State& state) {
  tavro::Page sheet;
  double y = 50;
  for (const char* family : {"sans-serif", "serif", "monospace"}) {
    tavro::Text text;
    text.text = "Planta 1:50";
    text.font_family = family;
    text.x = 50;
    text.y = y += 40;
    text.font_size = 12;
    text.fill = {0, 0, 0, 1};
    sheet.primitives.push_back(std::move(text));
  }
  auto document = std::make_shared<tavro::Document>();
  document->pages.push_back(std::move(sheet));
  for (auto _ : state) {
    const auto pdf = tavro::pdf::write_pdf(document, std::nullopt);
    if (!pdf) return state.SkipWithError(pdf.error().message().c_str());
  }
}

// The same exported as raster onto the disk at 150 dpi with a note on the first and the last sheet:
// the drawing is rendered once and its image written once for every page.
void BM_RasterWriteHundredThousandSheetsOfOneDrawing(benchmark::State& state) {
  const auto document = hundred_thousand_sheets_of_one_drawing();
  const tavro::Page& sheet = document->pages.front();
  std::vector<tavro::pdf::PdfAnnotation> notes = many_annotations(2, sheet.width, sheet.height);
  notes[1].page_index = document->pages.size() - 1;
  const fs::path out = scratch().path() / "raster-100k.pdf";
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    const auto written = tavro::pdf::write_raster_pdf(document, 150, std::nullopt, out, {}, notes);
    if (!written) return state.SkipWithError(written.error().c_str());
  }
  state.counters["pdf_MiB"] = double(fs::file_size(out)) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// Twenty sheets of 30 polylines, a thousand annotations on each.
struct AnnotatedSheets {
  std::shared_ptr<const tavro::Document> document;
  std::vector<tavro::pdf::PdfAnnotation> annotations;
};
AnnotatedSheets twenty_annotated_sheets() {
  std::ifstream file(twenty_sheets(), std::ios::binary);
  auto read = tavro::dwfx::read_dwfx(file);
  if (!read) return {};
  AnnotatedSheets sheets{std::make_shared<const tavro::Document>(std::move(read).value()), {}};
  for (std::size_t sheet = 0; sheet < sheets.document->pages.size(); ++sheet) {
    for (tavro::pdf::PdfAnnotation& annotation : many_annotations(1000, 1587, 1123)) {
      annotation.page_index = sheet;
      sheets.annotations.push_back(std::move(annotation));
    }
  }
  return sheets;
}

// The finished PDF of every sheet with the annotations injected into it, as the exports did once.
tavro::Result<std::vector<std::uint8_t>, tavro::pdf::PdfExportError> injected(const AnnotatedSheets& sheets,
                                                                             std::vector<std::uint8_t> pdf) {
  std::vector<double> heights;
  std::vector<std::size_t> every_sheet;
  for (const tavro::Page& sheet : sheets.document->pages) {
    heights.push_back(sheet.height);
    every_sheet.push_back(every_sheet.size());
  }
  return tavro::pdf::inject_annotations(std::move(pdf), heights,
                                        tavro::pdf::annotations_by_page(every_sheet, sheets.annotations));
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Raster export at 150 dpi of the annotated sheets: onto the disk as the pages are rendered, or
// (in_memory) made whole and the annotations injected into the bytes.
void annotated_raster_export(benchmark::State& state, bool in_memory) {
  const AnnotatedSheets sheets = twenty_annotated_sheets();
  if (!sheets.document) return state.SkipWithError("the sheets were not read");
  const fs::path out = scratch().path() / "raster-annotated.pdf";
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    if (!in_memory) {
      const auto written =
          tavro::pdf::write_raster_pdf(sheets.document, 150, std::nullopt, out, {}, sheets.annotations);
      if (!written) return state.SkipWithError(written.error().c_str());
      continue;
    }
    auto pdf = tavro::pdf::export_raster_pdf(sheets.document, 150, std::nullopt);
    if (!pdf) return state.SkipWithError(pdf.error().c_str());
    const auto annotated = injected(sheets, std::move(*pdf));
    if (!annotated) return state.SkipWithError(annotated.error().message().c_str());
    write_bytes(out, *annotated);
  }
  state.counters["pdf_MiB"] = double(fs::file_size(out)) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// Vector export of the annotated sheets: onto the disk with the annotations written as the pages are
// built, or (injected) made whole, the annotations injected into the bytes and the file written.
void annotated_vector_export(benchmark::State& state, bool inject) {
  const AnnotatedSheets sheets = twenty_annotated_sheets();
  if (!sheets.document) return state.SkipWithError("the sheets were not read");
  const fs::path out = scratch().path() / "vector-annotated.pdf";
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    if (!inject) {
      const auto stream = [&](std::FILE* file) -> tavro::Result<tavro::Unit, std::string> {
        const auto pdf = tavro::pdf::write_pdf(sheets.document, std::nullopt, {}, sheets.annotations, file);
        if (!pdf) return tavro::fail(pdf.error().message());
        return tavro::Unit{};
      };
      const auto written = tavro::replace_file_streamed(out, "", stream);
      if (!written) return state.SkipWithError(written.error().c_str());
      continue;
    }
    auto pdf = tavro::pdf::write_pdf(sheets.document, std::nullopt);
    if (!pdf) return state.SkipWithError(pdf.error().message().c_str());
    const auto annotated = injected(sheets, std::move(*pdf));
    if (!annotated) return state.SkipWithError(annotated.error().message().c_str());
    write_bytes(out, *annotated);
  }
  state.counters["pdf_MiB"] = double(fs::file_size(out)) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

void BM_RasterExport20AnnotatedSheetsToDisk(benchmark::State& state) { annotated_raster_export(state, false); }
void BM_RasterExport20AnnotatedSheetsInjected(benchmark::State& state) { annotated_raster_export(state, true); }
void BM_PdfExport20AnnotatedSheetsToDisk(benchmark::State& state) { annotated_vector_export(state, false); }
void BM_PdfExport20AnnotatedSheetsInjected(benchmark::State& state) { annotated_vector_export(state, true); }

void BM_PdfExportTyrannosaurus(benchmark::State& state) { export_pdf(state, tyrannosaurus()); }
void BM_MutoolConvertTyrannosaurus(benchmark::State& state) { mutool_convert(state, tyrannosaurus()); }
void BM_PdfExport300Sheets(benchmark::State& state) { export_pdf(state, three_hundred_sheets()); }
void BM_MutoolConvert300Sheets(benchmark::State& state) { mutool_convert(state, three_hundred_sheets()); }
void BM_PdfExportMillionSegments(benchmark::State& state) { export_pdf(state, million_segments()); }
void BM_MutoolConvertMillionSegments(benchmark::State& state) { mutool_convert(state, million_segments()); }
void BM_PdfExportXpsWithFonts(benchmark::State& state) { export_pdf(state, real_file("xps-4-docs-13-pages.xps")); }
void BM_MutoolConvertXpsWithFonts(benchmark::State& state) {
  mutool_convert(state, real_file("xps-4-docs-13-pages.xps"));
}
void BM_PdfExportFontsAndImages(benchmark::State& state) { export_pdf(state, fonts_and_images()); }
void BM_MutoolConvertFontsAndImages(benchmark::State& state) { mutool_convert(state, fonts_and_images()); }
void BM_PdfWriteOnlyMillionSegments(benchmark::State& state) { write_pdf_only(state, million_segments()); }
void BM_RasterExport20Sheets(benchmark::State& state) { raster_export(state, twenty_sheets()); }
void BM_RasterExport20SheetsToDisk(benchmark::State& state) { raster_export(state, twenty_sheets(), true); }
void BM_RasterExportFontsAndImages(benchmark::State& state) { raster_export(state, fonts_and_images()); }
void BM_RasterExportFontsAndImagesToDisk(benchmark::State& state) { raster_export(state, fonts_and_images(), true); }
void BM_RasterExportXpsWithFonts(benchmark::State& state) {
  raster_export(state, real_file("xps-4-docs-13-pages.xps"));
}
void BM_MutoolDrawPngXpsWithFonts(benchmark::State& state) {
  mutool_draw(state, real_file("xps-4-docs-13-pages.xps"), "page%d.png");
}
void BM_MutoolDraw20Sheets(benchmark::State& state) { mutool_draw(state, twenty_sheets(), "out.pdf"); }
void BM_MutoolDrawPng20Sheets(benchmark::State& state) { mutool_draw(state, twenty_sheets(), "page%d.png"); }

BENCHMARK(BM_PdfExportTyrannosaurus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InjectTenThousandAnnotations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InjectTwentyThousandLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InjectLongPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportMeasuredLines)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportLongPolyline)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvertTyrannosaurus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExport300Sheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvert300Sheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportMillionSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvertMillionSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportXpsWithFonts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvertXpsWithFonts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportFontsAndImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvertFontsAndImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriteOnlyMillionSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriteHundredThousandSheetsOfOneDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriteSheetsAlikeButTheLastLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriteSheetOfPlainTexts)->Unit(benchmark::kMicrosecond);
// Sheets are rendered on several threads: wall time, and the CPU time of every thread.
BENCHMARK(BM_RasterExport20Sheets)
    ->Arg(150)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_RasterExport20SheetsToDisk)->Arg(150)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RasterWriteHundredThousandSheetsOfOneDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasterExport20AnnotatedSheetsToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasterExport20AnnotatedSheetsInjected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfExport20AnnotatedSheetsToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfExport20AnnotatedSheetsInjected)->Unit(benchmark::kMillisecond)->UseRealTime();
// Every sheet with fonts of its own.
BENCHMARK(BM_RasterExportFontsAndImages)->Arg(96)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
// The same onto the disk as the export command writes it, at the export's default resolution: the
// peak holds the document and the sheets in flight, not every page's image.
BENCHMARK(BM_RasterExportFontsAndImagesToDisk)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// Pages of text in the document's own fonts, drawn as glyph outlines on several threads.
BENCHMARK(BM_RasterExportXpsWithFonts)->Arg(150)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MutoolDrawPngXpsWithFonts)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolDraw20Sheets)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolDrawPng20Sheets)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
