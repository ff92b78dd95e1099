/*
 * Times geometry requests sent through the dispatcher, cold and cached, measures the heap that
 * open documents keep, and samples viewing latency while an export runs. Commands travel as a name
 * and JSON text, and each callback's answer comes back through a promise and its future. Several
 * benchmarks share one lazily built document with its state, so cached geometry outlives a single
 * benchmark; the cold ones therefore ask with a tolerance that moves on at every call.
 */
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatch/dispatcher.hpp"
#include "core/support/json.hpp"
#include "peak_memory.hpp"
#include "tools/fixtures/geometry_sheets.hpp"
#include "tools/fixtures/synthetic_document.hpp"

namespace {

using tavro::app::CommandAnswer;
using tavro::app::Dispatcher;

// A million segments on sheet 0, an eighth of that on each of sheets 1..8, and a large-format plot.
tavro::Document many_sheets() {
  // The benchmarks ask for pages by index, so this order is fixed: 0 has the million segments, 1
  // to 8 are the smaller sheets, 9 is the plot that the raster export names.
  tavro::Document document;
  document.pages.push_back(tavro::fixtures::polyline_sheet(1'000'000));
  for (int i = 1; i <= 8; ++i) document.pages.push_back(tavro::fixtures::polyline_sheet(125'000));
  // A large-format plot, 36 x 24 inches.
  tavro::Page plot = tavro::fixtures::polyline_sheet(200'000);
  plot.width = 36 * 96;
  plot.height = 24 * 96;
  document.pages.push_back(std::move(plot));
  return document;
}

// One dispatcher over one document.
struct Service {
  // Members are initialised in declaration order; the dispatcher and the id both need state, so it
  // stays first.
  std::shared_ptr<tavro::app::AppState> state = std::make_shared<tavro::app::AppState>();
  Dispatcher dispatcher{state, {}};
  std::string id;

  explicit Service(tavro::Document document) : id(state->add_document(std::move(document))) {}

  std::future<CommandAnswer> call(std::string_view name, const tavro::Json& args) {
    // The callback shares ownership of the promise, which therefore outlives this call.
    auto answer = std::make_shared<std::promise<CommandAnswer>>();
    auto future = answer->get_future();
    dispatcher.dispatch(name, tavro::dump_json(args), [answer](CommandAnswer a) { answer->set_value(std::move(a)); });
    return future;
  }

  std::future<CommandAnswer> request(int page, double tolerance) {
    return call("get_page_geometry_bin", {{"docId", id}, {"pageIndex", page}, {"tolerance", tolerance}});
  }
};

Service& service() {
  // Built on the first call, which the benchmarks make ahead of their timing loops, and kept until
  // exit.
  static Service instance(many_sheets());
  return instance;
}

// A tolerance no request used before, so the cache cannot answer.
double fresh_tolerance() {
  static double tolerance = 0.5;
  // Moves one representable double up: the first step from 0.5 adds 2^-53, about 1.1e-16, so the
  // key is new while the tolerance is practically the same. The value 0.5 itself is never returned
  // and stays with the cache hit benchmark.
  tolerance = std::nextafter(tolerance, 1.0);
  return tolerance;
}

void BM_GeometryBinCacheHit(benchmark::State& state) {
  Service& s = service();
  // This untimed request puts sheet 0 at 0.5 in the cache before the loop repeats it, and gives
  // the size for the throughput.
  const std::size_t bytes = s.request(0, 0.5).get().pieces->size();
  for (auto _ : state) benchmark::DoNotOptimize(s.request(0, 0.5).get().pieces.get());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  state.counters["geomBin_MiB"] = double(bytes) / (1 << 20);
}
// Wall-clock time, because this thread waits on a future and its own CPU time would miss work done
// on other threads.
BENCHMARK(BM_GeometryBinCacheHit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GeometryBinColdMillionSegments(benchmark::State& state) {
  Service& s = service();
  tavro::bench::reset_peak_memory();
  for (auto _ : state) benchmark::DoNotOptimize(s.request(0, fresh_tolerance()).get().pieces.get());
  state.SetItemsProcessed(state.iterations() * 1'000'000);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}
BENCHMARK(BM_GeometryBinColdMillionSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

// Five million separate lines on one sheet, a large CAD plot; a million when the benchmarks only run
// once to be checked (scripts/bench --once).
void BM_GeometryBinColdFiveMillionLines(benchmark::State& state) {
  static const std::int64_t lines = std::getenv("TAVRO_BENCH_ONCE") ? 1'000'000 : 5'000'000;
  // Static because the library may call this function several times while it settles the iteration
  // count. The arguments are one sheet, all the lines, one layer.
  static Service s(tavro::fixtures::synthetic_lines_document(1, lines, 1));
  tavro::bench::reset_peak_memory();
  for (auto _ : state) benchmark::DoNotOptimize(s.request(0, fresh_tolerance()).get().pieces.get());
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}
BENCHMARK(BM_GeometryBinColdFiveMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight sheets of 125,000 segments at once, all cache misses; against the same eight one after another.
void BM_GeometryBinEightPages(benchmark::State& state) {
  Service& s = service();
  const bool concurrent = state.range(0) == 1;
  for (auto _ : state) {
    const double tolerance = fresh_tolerance();
    std::vector<std::future<CommandAnswer>> answers;
    for (int page = 1; page <= 8; ++page) {
      answers.push_back(s.request(page, tolerance));
      // Waiting before the next request makes the calls serial; wait() leaves the answer in the
      // future, so the loop below collects it in both modes.
      if (!concurrent) answers.back().wait();
    }
    for (auto& answer : answers) benchmark::DoNotOptimize(answer.get().pieces.get());
  }
  state.SetLabel(concurrent ? "concurrent" : "one after another");
}
BENCHMARK(BM_GeometryBinEightPages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// What open documents keep, for each real file, as heap in use after opening it and asking every
// sheet's SVG, geometry, geomBin and the texts: first_open_MiB for the first open (the geometry cache
// included), per_open_MiB for each of ten opens more of the unchanged file. Documents stay open.
tavro::Json call(Dispatcher& dispatcher, const std::string& command, const tavro::Json& args) {
  std::promise<CommandAnswer> answer;
  auto future = answer.get_future();
  dispatcher.dispatch(command, tavro::dump_json(args), [&answer](CommandAnswer a) { answer.set_value(std::move(a)); });
  const CommandAnswer result = future.get();
  // An answer of another kind, like text that does not parse, becomes null, which open_and_view
  // detects with is_object().
  if (result.kind != CommandAnswer::Kind::Json) return nullptr;
  auto parsed = tavro::parse_json_strict(result.json);
  return parsed ? std::move(*parsed) : tavro::Json(nullptr);
}

// Drops each answer as it arrives, so the heap measured afterwards shows what the dispatcher and
// its state retain.
void open_and_view(Dispatcher& dispatcher, const std::string& path) {
  const tavro::Json info = call(dispatcher, "open_file", {{"path", path}});
  if (!info.is_object()) return;
  const std::string id = info["id"];
  for (std::size_t page = 0; page < info["page_count"].get<std::size_t>(); ++page) {
    const tavro::Json at = {{"docId", id}, {"pageIndex", page}};
    call(dispatcher, "get_page_svg", at);
    call(dispatcher, "get_page_geometry", {{"docId", id}, {"pageIndex", page}, {"tolerance", 0}});
    call(dispatcher, "get_page_geometry_bin", {{"docId", id}, {"pageIndex", page}, {"tolerance", 0.5}});
  }
  call(dispatcher, "get_page_texts", {{"docId", id}});
}

void per_open_memory(const std::filesystem::path& file, benchmark::State& state) {
  constexpr int kOpens = 10;
  double first_open = 0, per_open = 0;
  for (auto _ : state) {
    // A new state per round, so documents opened for another file are not counted here.
    auto app = std::make_shared<tavro::app::AppState>();
    Dispatcher dispatcher{app, {}};
    const double empty = tavro::bench::heap_in_use_mib();
    open_and_view(dispatcher, file.string());
    const double before = tavro::bench::heap_in_use_mib();
    // With 5 MiB in use when empty, 45 after the first open and 65 after ten more, first_open is
    // 40 and per_open is (65 - 45) / 10 = 2.
    first_open = before - empty;
    for (int k = 0; k < kOpens; ++k) open_and_view(dispatcher, file.string());
    per_open = (tavro::bench::heap_in_use_mib() - before) / kOpens;
  }
  state.counters["first_open_MiB"] = first_open;
  state.counters["per_open_MiB"] = per_open;
  state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
}

// Initialising this constant registers the benchmarks before main runs, since their number depends
// on the directory.
const bool real_files_registered = [] {
  // With the error code, a directory that cannot be opened gives an empty range instead of an
  // exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TAVRO_REAL_FILES_DIR, error)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    benchmark::RegisterBenchmark(("BM_PerOpenMemory/" + entry.path().filename().string()).c_str(),
                                 [path = entry.path()](benchmark::State& state) { per_open_memory(path, state); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  }
  return true;
}();

// Viewing calls (cold geometry of the 125,000-segment sheets, one after another) while a 600 dpi raster
// export of the 36 x 24 inch plot runs: their latency quantiles, and the export's own time.
void BM_ViewingCallsDuringRasterExport(benchmark::State& state) {
  Service& s = service();
  // The process id keeps two simultaneous runs from writing the same output.
  const auto output = std::filesystem::temp_directory_path() / ("tavro-bench-export-" + std::to_string(::getpid()) + ".pdf");
  using Clock = std::chrono::steady_clock;
  std::vector<double> latencies_ms;
  double export_s = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    auto exported = s.call("export_pdf", {{"docId", s.id},
                                          {"outputPath", output.string()},
                                          {"vectorial", false},
                                          {"dpi", 600},
                                          {"pageIndices", tavro::Json::array({9})}});
    int page = 1;
    // A zero wait only polls, so viewing calls follow one another until the export is done.
    while (exported.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      const auto asked = Clock::now();
      benchmark::DoNotOptimize(s.request(page, fresh_tolerance()).get().pieces.get());
      latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
      // Cycles through sheets 1 to 8: 3 becomes 4, and 8 becomes 1.
      page = page % 8 + 1;
    }
    // Read after the last viewing call has returned, so it can exceed the export's own time by up
    // to one such call.
    export_s = std::chrono::duration<double>(Clock::now() - started).count();
    if (exported.get().kind == CommandAnswer::Kind::Error) state.SkipWithError("the export failed");
  }
  std::filesystem::remove(output);
  std::sort(latencies_ms.begin(), latencies_ms.end());
  // Needs the sorted order made above. With 250 samples p50 reads index 125 and p99 index 247; the
  // cap keeps a q of 1 inside the vector.
  const auto quantile = [&](double q) {
    return latencies_ms.empty() ? 0.0 : latencies_ms[std::min(latencies_ms.size() - 1, std::size_t(q * latencies_ms.size()))];
  };
  state.counters["calls"] = double(latencies_ms.size());
  state.counters["p50_ms"] = quantile(0.5);
  state.counters["p99_ms"] = quantile(0.99);
  state.counters["max_ms"] = latencies_ms.empty() ? 0.0 : latencies_ms.back();
  state.counters["export_s"] = export_s;
}
BENCHMARK(BM_ViewingCallsDuringRasterExport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
