#include <cstdlib>
#include <optional>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include "core/geometry/geom_bin.hpp"
#include "core/geometry/geometry_json.hpp"
#include "core/geometry/page_geometry.hpp"
#include "peak_memory.hpp"
#include "tools/fixtures/geometry_sheets.hpp"
#include "tools/fixtures/synthetic_document.hpp"

namespace {

// Five million lines, a large CAD plot; a million when the benchmarks only run once to be checked
// (scripts/bench --once), which may be a build with sanitizers.
std::int64_t many_lines() {
  static const bool once = std::getenv("TAVRO_BENCH_ONCE") != nullptr;
  return once ? 1'000'000 : 5'000'000;
}

// A million segments as 10,000 polylines (sheet 0) or as a million separate lines (sheet 1); many
// separate lines (sheet 2).
const tavro::Page& segment_sheet(std::int64_t kind) {
  if (kind == 0) {
    static const tavro::Page polylines = tavro::fixtures::polyline_sheet(1'000'000);
    return polylines;
  }
  if (kind == 1) {
    static const tavro::Page lines = tavro::fixtures::synthetic_lines_document(1, 1'000'000, 1).pages.front();
    return lines;
  }
  static const tavro::Page lines = tavro::fixtures::synthetic_lines_document(1, many_lines(), 1).pages.front();
  return lines;
}

std::int64_t segments_of(std::int64_t kind) { return kind == 2 ? many_lines() : 1'000'000; }

int threads_of(std::int64_t argument) { return argument == 0 ? tbb::info::default_concurrency() : int(argument); }

// Arguments: sheet, tolerance in tenths of a page unit, worker threads (0 for all; 8 against 1 is the
// scaling figure).
void BM_PageGeometryAndGeomBin(benchmark::State& state) {
  const tavro::Page& page = segment_sheet(state.range(0));
  const double tolerance = double(state.range(1)) / 10;
  const int threads = threads_of(state.range(2));
  tbb::global_control workers(tbb::global_control::max_allowed_parallelism, threads);
  tavro::bench::reset_peak_memory();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const tavro::PageGeometry geometry = tavro::page_geometry(page, tolerance);
    const std::vector<std::uint8_t> encoded = tavro::encode_geom_bin(geometry);
    bytes += encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * segments_of(state.range(0)));
  state.counters["threads"] = threads;
  state.counters["geomBin_MiB"] = double(bytes) / double(state.iterations()) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}
BENCHMARK(BM_PageGeometryAndGeomBin)
    ->ArgNames({"sheet", "tolerance_x10", "threads"})
    ->ArgsProduct({{0, 1, 2}, {0, 5}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The buffer as the viewer's command makes it, each part's records kept in the piece they were written in.
// Arguments: sheet, tolerance in tenths of a page unit, worker threads (0 for all; 8 against 1 is the
// scaling figure).
void BM_PageGeomBinStreamed(benchmark::State& state) {
  const tavro::Page& page = segment_sheet(state.range(0));
  const double tolerance = double(state.range(1)) / 10;
  const int threads = threads_of(state.range(2));
  tbb::global_control workers(tbb::global_control::max_allowed_parallelism, threads);
  tavro::bench::reset_peak_memory();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::optional<tavro::BytePieces> encoded = tavro::page_geom_bin_pieces(page, tolerance);
    bytes += encoded->size();
    benchmark::DoNotOptimize(encoded->count());
    // Freeing the pieces is the caller's, not the pass's.
    state.PauseTiming();
    encoded.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * segments_of(state.range(0)));
  state.counters["threads"] = threads;
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}
BENCHMARK(BM_PageGeomBinStreamed)
    ->ArgNames({"sheet", "tolerance_x10", "threads"})
    ->ArgsProduct({{0, 1, 2}, {0, 5}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The JSON as the viewer's command writes it, handed out in pieces that are dropped here.
// Arguments: sheet, worker threads (0 for all; 8 against 1 is the scaling figure).
void BM_PageGeometryJsonStreamed(benchmark::State& state) {
  const tavro::Page& page = segment_sheet(state.range(0));
  const int threads = threads_of(state.range(1));
  tbb::global_control workers(tbb::global_control::max_allowed_parallelism, threads);
  tavro::bench::reset_peak_memory();
  std::size_t bytes = 0;
  for (auto _ : state) {
    tavro::write_page_geometry_json(page, 0, [&](std::string_view piece) { bytes += piece.size(); });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * segments_of(state.range(0)));
  state.counters["threads"] = threads;
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}
BENCHMARK(BM_PageGeometryJsonStreamed)
    ->ArgNames({"sheet", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Texts only, on one worker: what the viewer's buffer costs a sheet of dimensions.
void BM_PageGeomBinHundredThousandTexts(benchmark::State& state) {
  static const tavro::Page page = tavro::fixtures::text_sheet(100'000);
  tbb::global_control workers(tbb::global_control::max_allowed_parallelism, 1);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> encoded = tavro::page_geom_bin(page, 0);
    bytes += encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PageGeomBinHundredThousandTexts)->Unit(benchmark::kMillisecond);

}  // namespace
