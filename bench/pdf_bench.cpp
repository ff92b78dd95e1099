#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "core/dwfx/package_reader.hpp"
#include "pdf/document.hpp"
#include "pdf/raster_export.hpp"
#include "peak_memory.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/sheet_set_dwfx.hpp"

// Vector PDF export of a DWFx package (reading included) against mupdf's conversion of the same file,
// and raster export of a sheet set against mupdf's rendering of it into a PDF.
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
    for (int i = 1; i <= 300; ++i) sheets.push_back({"Folha " + std::to_string(i), 1587, 1123, body});
    return write_package("sheets-300.xps", sheets);
  }();
  return path;
}

fs::path million_segments() {
  static const fs::path path = write_package("segments-1m.xps", {{"Planta", 4494, 3179, polyline_paths(10'000, 4494, 3179)}});
  return path;
}

void export_pdf(benchmark::State& state, const fs::path& package) {
  if (package.empty()) return state.SkipWithError("../shared/real-files is absent");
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

// The writer alone, on a document read beforehand.
void write_pdf_only(benchmark::State& state, const fs::path& package) {
  std::ifstream file(package, std::ios::binary);
  auto read = tavro::dwfx::read_dwfx(file);
  if (!read) return state.SkipWithError(read.error().message().c_str());
  const auto document = std::make_shared<const tavro::Document>(std::move(read).value());
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    const auto pdf = tavro::pdf::write_pdf(document, std::nullopt);
    if (!pdf) return state.SkipWithError(pdf.error().message().c_str());
    benchmark::DoNotOptimize(pdf->data());
  }
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

void mutool_convert(benchmark::State& state, const fs::path& package) {
  if (package.empty()) return state.SkipWithError("../shared/real-files is absent");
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

fs::path twenty_sheets() {
  static const fs::path path = [] {
    std::vector<SheetSpec> sheets;
    const std::string body = polyline_paths(30, 1587, 1123);
    for (int i = 1; i <= 20; ++i) sheets.push_back({"Folha " + std::to_string(i), 1587, 1123, body});
    return write_package("sheets-20.xps", sheets);
  }();
  return path;
}

// Raster export at state.range(0) dpi of a document read beforehand.
void raster_export(benchmark::State& state, const fs::path& package) {
  std::ifstream file(package, std::ios::binary);
  auto read = tavro::dwfx::read_dwfx(file);
  if (!read) return state.SkipWithError(read.error().message().c_str());
  const auto document = std::make_shared<const tavro::Document>(std::move(read).value());
  tavro::bench::reset_peak_memory();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto pdf = tavro::pdf::export_raster_pdf(document, double(state.range(0)), std::nullopt);
    if (!pdf) return state.SkipWithError(pdf.error().c_str());
    size = pdf->size();
  }
  state.counters["sheet_ms"] = benchmark::Counter(1000.0 * double(document->pages.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
  state.counters["pdf_MiB"] = double(size) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

void mutool_draw(benchmark::State& state, const fs::path& package) {
  if (!tavro::fixtures::tool_available("mutool")) return state.SkipWithError("mutool is not installed");
  const fs::path out = scratch().path() / "mutool-draw.pdf";
  const fs::path memory = scratch().path() / "mutool-draw-peak.txt";
  const std::string dpi = std::to_string(state.range(0));
  for (auto _ : state) {
    const auto run = tavro::fixtures::run_tool({"/usr/bin/time", "-f", "%M", "-o", memory.string(), "mutool", "draw",
                                                "-q", "-r", dpi, "-o", out.string(), package.string()});
    if (run.status != 0) return state.SkipWithError("mutool draw failed");
  }
  double peak_kib = 0;
  std::ifstream(memory) >> peak_kib;
  state.counters["pdf_MiB"] = double(fs::file_size(out)) / (1 << 20);
  state.counters["peak_MiB"] = peak_kib / 1024;
}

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
void BM_PdfWriteOnlyMillionSegments(benchmark::State& state) { write_pdf_only(state, million_segments()); }
void BM_RasterExport20Sheets(benchmark::State& state) { raster_export(state, twenty_sheets()); }
void BM_MutoolDraw20Sheets(benchmark::State& state) { mutool_draw(state, twenty_sheets()); }

BENCHMARK(BM_PdfExportTyrannosaurus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvertTyrannosaurus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExport300Sheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvert300Sheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportMillionSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvertMillionSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportXpsWithFonts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolConvertXpsWithFonts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriteOnlyMillionSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterExport20Sheets)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolDraw20Sheets)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
