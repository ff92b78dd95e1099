/*
 * Measures how long DWFx packages take to open and how long a large sheet takes to become geomBin.
 * Builder functions make each package in memory as a string, and a benchmark keeps it in a
 * function-local static, so repeated calls by the library reuse it and the loop is timed without
 * the building. The whole-package benchmarks pass it to open, which reads it afresh on each
 * iteration and adds size and memory counters. The large-sheet benchmark opens with the clock
 * stopped, then times filling the page and encoding it, while the last one feeds markup straight
 * to the path parser.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "core/dwfx/package_reader.hpp"
#include "core/dwfx/xaml_path_data.hpp"
#include "core/geometry/geom_bin.hpp"
#include "tools/fixtures/dwfx_builder.hpp"

namespace {

using tavro::fixtures::DwfxBuilder;
using tavro::fixtures::PageContentSpec;
using tavro::fixtures::ZipMethod;

// Lays short paths on a grid of 1000 columns. Index 1234 gives x 234 and y 1, so the path runs
// from 234,1 to 234.5,1.5 and then, by the relative l, to 236.5,4.5.
std::string paths(std::size_t count) {
  std::string body;
  body.reserve(count * 64);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string x = std::to_string(i % 1000), y = std::to_string(i / 1000);
    body += "<Path Data=\"M " + x + "," + y + " L " + x + ".5," + y + ".5 l 2,3\" Stroke=\"#FF202020\"/>";
  }
  return body;
}

// 300 sheets in one folder, listed in reverse by the fixed document, with descriptors, a sidecar and
// dictionary parts beside them: the layout that punishes re-reading parts once per sheet.
std::string three_hundred_sheets() {
  DwfxBuilder builder;
  builder.opc_skeleton();
  std::vector<PageContentSpec> refs;
  // Both calls count from zero, so the 100 paths outside the layer repeat the first 100 inside it.
  const std::string body = "<Canvas Name=\"layer_Walls\">" + paths(200) + "</Canvas>" + paths(100);
  for (int i = 1; i <= 300; ++i) {
    const std::string page = std::to_string(i);
    builder.fixed_page("Documents/1/Pages/" + page + ".fpage", 1189, 841, body);
    builder.part("Documents/1/Pages/" + page + ".descriptor.xml",
                 "<Descriptor name=\"page-" + page + "\"><Property name=\"title\" value=\"Folha " + page +
                     "\"/></Descriptor>");
    builder.part("Documents/1/Pages/dict" + page + ".xml",
                 "<ResourceDictionary><SolidColorBrush x:Key=\"b" + page + "\" Color=\"#FF0000FF\" "
                 "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"/></ResourceDictionary>");
    refs.insert(refs.begin(), {"Pages/" + page + ".fpage", "1189", "841"});
  }
  builder.part("Documents/1/Pages/sheet.w2x.xml", tavro::fixtures::w2x_sidecar({{"r", "Walls"}}, "mm", "100"));
  builder.fixed_document("Documents/1/FixedDocument.fdoc", refs);
  const auto bytes = builder.build();
  return {bytes.begin(), bytes.end()};
}

// 20,000 one-path sheets stored in reverse, listed in order by the fixed document: every reference
// must find its page among all the others.
std::string twenty_thousand_sheets() {
  DwfxBuilder builder;
  builder.opc_skeleton();
  std::vector<PageContentSpec> refs;
  for (int i = 20'000; i >= 1; --i) {
    builder.fixed_page("Documents/1/Pages/" + std::to_string(i) + ".fpage", 100, 100, paths(1));
  }
  for (int i = 1; i <= 20'000; ++i) refs.push_back({"Pages/" + std::to_string(i) + ".fpage", "100", "100"});
  builder.fixed_document("Documents/1/FixedDocument.fdoc", refs);
  const auto bytes = builder.build();
  return {bytes.begin(), bytes.end()};
}

std::string one_sheet_of_paths() {
  const auto bytes = DwfxBuilder().opc_skeleton().fixed_page("Documents/1/Pages/1.fpage", 3178, 2245,
                                                                paths(200'000)).build();
  return {bytes.begin(), bytes.end()};
}

// Zig-zag paths of 100 segments each, segments in all, on one large sheet: a big CAD plot as the
// viewer's canvas gets it.
std::string one_sheet_of_zigzags(std::size_t segments, ZipMethod method = ZipMethod::Deflate) {
  constexpr std::size_t kSegmentsPerPath = 100;
  // Whole division: 1,000,000 segments give 10,000 paths, and a remainder under 100 is dropped, so
  // a caller that reports segments as items must pass a multiple of 100.
  const std::size_t count = segments / kSegmentsPerPath;
  std::string body;
  body.reserve(count * kSegmentsPerPath * 20);
  char number[64];
  for (std::size_t i = 0; i < count; ++i) {
    // A row holds 250 paths, 15.6 apart and 14 wide; rows are 10 apart and each path swings 3
    // either way, so neighbours do not touch. Five million segments make 200 rows and reach y
    // 2943, inside the sheet's height of 3000.
    const double x0 = 50 + double(i % 250) * 15.6, y0 = 950 + double(i / 250) * 10;
    body += "<Path Data=\"M ";
    // snprintf returns the length without the terminator, which append takes as its count. The
    // text must fit in the buffer, since on truncation the returned length would exceed what was
    // written.
    body.append(number, std::snprintf(number, sizeof number, "%.2f,%.2f", x0, y0));
    for (std::size_t k = 1; k <= kSegmentsPerPath; ++k) {
      const double x = x0 + double(k) * 0.14, y = y0 + (k % 2 == 0 ? -3.0 : 3.0);
      body.append(number, std::snprintf(number, sizeof number, " L %.2f,%.2f", x, y));
    }
    body += "\" Stroke=\"#FF000000\" StrokeThickness=\"1\"/>";
  }
  const auto bytes = DwfxBuilder().opc_skeleton().fixed_page("Documents/1/Pages/1.fpage", 4000, 3000,
                                                                "<Canvas Name=\"layer_Walls\">" + body + "</Canvas>").build(method);
  return {bytes.begin(), bytes.end()};
}

void open(benchmark::State& state, const std::string& package,
          tavro::ContentReading reading = tavro::ContentReading::AtOpen) {
  for (auto _ : state) {
    // Copying the package into a new stream and freeing the document both fall inside the timed
    // loop.
    auto input = std::make_shared<std::istringstream>(package);
    auto document = tavro::dwfx::read_dwfx(input, {}, reading);
    if (!document) state.SkipWithError(document.error().message().c_str());
    benchmark::DoNotOptimize(document);
  }
  // ru_maxrss is in KiB on Linux and is the highest value since the process began, so it also
  // covers building the package and benchmarks run earlier.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["package_MiB"] = static_cast<double>(package.size()) / (1 << 20);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_OpenDwfxOf300Sheets(benchmark::State& state) {
  static const std::string package = three_hundred_sheets();
  open(state, package);
}
BENCHMARK(BM_OpenDwfxOf300Sheets)->Unit(benchmark::kMillisecond);

void BM_OpenDwfxOf20000Sheets(benchmark::State& state) {
  static const std::string package = twenty_thousand_sheets();
  open(state, package);
}
BENCHMARK(BM_OpenDwfxOf20000Sheets)->Unit(benchmark::kMillisecond);

// As the viewer opens it: names and sizes now, each sheet's content on first use.
void BM_OpenDwfxOf20000SheetsReadOnFirstUse(benchmark::State& state) {
  // A static of its own, apart from the one in the benchmark above: when both run, the package is
  // built twice and both copies stay until exit.
  static const std::string package = twenty_thousand_sheets();
  open(state, package, tavro::ContentReading::OnFirstUse);
}
BENCHMARK(BM_OpenDwfxOf20000SheetsReadOnFirstUse)->Unit(benchmark::kMillisecond);

void BM_OpenDwfxSheetOf200000Paths(benchmark::State& state) {
  static const std::string package = one_sheet_of_paths();
  open(state, package);
}
BENCHMARK(BM_OpenDwfxSheetOf200000Paths)->Unit(benchmark::kMillisecond);

// Five million segments; a million when the benchmarks only run once to be checked (scripts/bench --once).
std::size_t many_segments() {
  // Only the presence of the variable counts, whatever its value. Reading it once keeps the size
  // constant, so the cached package and the item count agree.
  static const bool once = std::getenv("TAVRO_BENCH_ONCE") != nullptr;
  return once ? 1'000'000 : 5'000'000;
}

// What the viewer's first request of a large sheet costs: its content read on first use, then its
// geomBin at the canvas's first tolerance. The page deflated, which arrives in chunks, or in Zstandard,
// which arrives whole.
void BM_FirstGeomBinOfLargeSheet(benchmark::State& state) {
  const auto method = static_cast<ZipMethod>(state.range(0));
  // Outlives the call, so each method's package is built once however often the library runs the
  // function.
  static std::map<ZipMethod, std::string> packages;
  auto made = packages.find(method);
  if (made == packages.end()) made = packages.emplace(method, one_sheet_of_zigzags(many_segments(), method)).first;
  const std::string& package = made->second;
  std::size_t bytes = 0;
  std::chrono::duration<double, std::milli> reading{}, encoding{};
  for (auto _ : state) {
    // Each iteration needs a document whose page is still unread, so opening is repeated here with
    // the clock stopped.
    state.PauseTiming();
    auto document = tavro::dwfx::read_dwfx(std::make_shared<std::istringstream>(package), {},
                                           tavro::ContentReading::OnFirstUse);
    if (!document) {
      state.SkipWithError(document.error().message().c_str());
      break;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    tavro::fill_page(*document, 0);
    const auto read = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> encoded = tavro::page_geom_bin(document->pages.front(), 0.5);
    // Separate clock readings split the two steps, which the library's timer only sums. Freeing
    // the document and the buffer at the end of the body counts in that timer but in neither of
    // these.
    reading += read - start;
    encoding += std::chrono::steady_clock::now() - read;
    bytes = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(many_segments()));
  state.counters["package_MiB"] = static_cast<double>(package.size()) / (1 << 20);
  state.counters["geomBin_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["read_ms"] = reading.count() / double(state.iterations());
  state.counters["geomBin_ms"] = encoding.count() / double(state.iterations());
}
BENCHMARK(BM_FirstGeomBinOfLargeSheet)
    ->Arg(static_cast<int>(ZipMethod::Deflate))
    ->Arg(static_cast<int>(ZipMethod::Zstd))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The path markup of one large sheet's worth of zig-zags read alone, without the zip and XML around it.
void BM_ReadPathData(benchmark::State& state) {
  constexpr std::size_t kSegments = 1'000'000;
  static const std::string data = [] {
    std::string text = "M 50.00,950.00";
    char number[64];
    for (std::size_t k = 1; k <= kSegments; ++k) {
      // x returns to 50 at every 10,000th point, so the single path sweeps between 50 and 1449.86
      // a hundred times.
      const double x = 50 + double(k % 10'000) * 0.14, y = 950 + (k % 2 == 0 ? -3.0 : 3.0);
      text.append(number, std::snprintf(number, sizeof number, " L %.2f,%.2f", x, y));
    }
    return text;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(tavro::dwfx::parse_path_geometry(data));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSegments));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ReadPathData)->Unit(benchmark::kMillisecond);

}  // namespace
