#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "peak_memory.hpp"
#include "pdf-reader/read_pdf.hpp"
#include "tools/fixtures/pdf_sheet_set.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPeerRuns = 5;

// Mean wall time of one run of a peer command on path, in seconds (process start included).
double peer_seconds(const std::string& command, const fs::path& path) {
  const std::string line = command + " '" + path.string() + "' >/dev/null 2>&1";
  const auto start = Clock::now();
  for (int i = 0; i < kPeerRuns; ++i) {
    if (std::system(line.c_str()) != 0) return 0;
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / kPeerRuns;
}

// Times read_pdf on the file and reports its ratio to pdfinfo and mutool info on the same file.
void open_and_compare(benchmark::State& state, const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  tavro::bench::reset_peak_memory();
  std::size_t pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto document = tavro::read_pdf(bytes, "bench");
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (!document) {
      state.SkipWithError(document.error().message().c_str());
      return;
    }
    pages = document->pages.size();
  }
  const double ours = seconds / static_cast<double>(state.iterations());
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
  if (const double pdfinfo = peer_seconds("pdfinfo", path); pdfinfo > 0) state.counters["x_pdfinfo"] = ours / pdfinfo;
  if (const double mutool = peer_seconds("mutool info", path); mutool > 0) state.counters["x_mutool_info"] = ours / mutool;
}

void BM_OpenGeneratedSheetSet(benchmark::State& state) {
  static tavro::fixtures::ScratchDir scratch;
  static const fs::path path = scratch.write("sheets.pdf", tavro::fixtures::pdf_sheet_set(2000));
  open_and_compare(state, path);
}
BENCHMARK(BM_OpenGeneratedSheetSet)->Unit(benchmark::kMillisecond);

void BM_OpenRealPdfs(benchmark::State& state, const char* name) {
  const fs::path path = fs::path(TAVRO_REAL_FILES_DIR) / "pdf" / name;
  if (!fs::exists(path)) {
    state.SkipWithError("no ../shared/real-files");
    return;
  }
  open_and_compare(state, path);
}
BENCHMARK_CAPTURE(BM_OpenRealPdfs, die_cut, "die-cut-drawing.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenRealPdfs, drawing_frame, "drawing-frame-22x17in-layers.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenRealPdfs, gis_map, "gis-map-layers-geo-measure.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenRealPdfs, schematic, "schematic-sheet-a3.pdf")->Unit(benchmark::kMillisecond);

}  // namespace
