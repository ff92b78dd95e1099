/*
 * Times the writing of DWFx packages, from documents built in memory and from real drawings read
 * off disk. The synthetic cases hand a finished document to run_save, so only the write is timed,
 * while the real files are opened again in every round and the reading counts too. Each run writes
 * to one path in a scratch directory, and the package size is read from there once the loop ends.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "converter/write_dwfx.hpp"
#include "core/loader/open_drawing.hpp"
#include "peak_memory.hpp"
#include "tools/fixtures/geometry_sheets.hpp"
#include "tools/fixtures/scratch_dir.hpp"
#include "tools/fixtures/synthetic_document.hpp"

namespace {

// Callers keep the document static, so it is built once however often the library calls them, and
// before the peak is reset here.
void run_save(benchmark::State& state, const tavro::Document& document) {
  // Must outlive the loop, because the file size is read from this directory afterwards.
  tavro::fixtures::ScratchDir dir;
  const auto path = dir.path() / "out.dwfx";
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    auto written = tavro::converter::write_dwfx(document, path);
    if (!written) state.SkipWithError(written.error().c_str());
  }
  state.counters["package_MiB"] = double(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

void BM_SaveThreeHundredSheets(benchmark::State& state) {
  // 300 sheets of 2,000 lines over 4 layers each.
  static const tavro::Document document = tavro::fixtures::synthetic_lines_document(300, 600'000, 4);
  run_save(state, document);
}
BENCHMARK(BM_SaveThreeHundredSheets)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveFiftyThousandRepeatedSheets(benchmark::State& state) {
  // One sheet of 100 lines and a text repeated 50,000 times, as a PDF repeating one page reads: the
  // package is written part by part, never held whole.
  static const tavro::Document document = [] {
    tavro::Document d = tavro::fixtures::synthetic_lines_document(1, 100, 2);
    d.pages[0].primitives.push_back(tavro::Text{.text = "Folha", .font_family = "Arial"});
    // The text is added first so that every copy carries it. These are 50,000 full pages in
    // memory, built outside the timed loop.
    d.pages.resize(50'000, d.pages[0]);
    return d;
  }();
  run_save(state, document);
}
BENCHMARK(BM_SaveFiftyThousandRepeatedSheets)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveMillionSegmentSheet(benchmark::State& state) {
  static const tavro::Document document = [] {
    tavro::Document d;
    d.pages.push_back(tavro::fixtures::polyline_sheet(1'000'000));
    return d;
  }();
  run_save(state, document);
}
BENCHMARK(BM_SaveMillionSegmentSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

// Open and write again each real drawing of ../shared/real-files that opens.
void BM_ConvertRealFile(benchmark::State& state, const std::string& name) {
  const std::filesystem::path source = std::filesystem::path(TAVRO_REAL_FILES_DIR) / name;
  tavro::fixtures::ScratchDir dir;
  const auto path = dir.path() / "out.dwfx";
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    auto document = tavro::open_drawing(source);
    if (!document) {
      state.SkipWithError(document.error().message().c_str());
      // Leaves before the counters, since without a document there may be no package to measure.
      return;
    }
    auto written = tavro::converter::write_dwfx(*document, path);
    if (!written) state.SkipWithError(written.error().c_str());
  }
  state.counters["package_MiB"] = double(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

const bool kRealFilesRegistered = [] {
  // The iterator below is made without an error code and would throw on a missing directory, here
  // during static initialisation.
  if (!std::filesystem::exists(TAVRO_REAL_FILES_DIR)) return false;
  for (const auto& entry : std::filesystem::directory_iterator(TAVRO_REAL_FILES_DIR)) {
    const std::string ext = entry.path().extension().string();
    // The comparison is exact, so an extension in capitals is passed over.
    if (ext != ".dwf" && ext != ".dwfx" && ext != ".xps" && ext != ".oxps") continue;
    const std::string name = entry.path().filename().string();
    // Every candidate is opened once at program start, even when a filter later leaves its
    // benchmark out.
    if (!tavro::open_drawing(entry.path())) continue;  // the readers refuse it; nothing to convert
    benchmark::RegisterBenchmark(("BM_ConvertRealFile/" + name).c_str(), BM_ConvertRealFile, name)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
