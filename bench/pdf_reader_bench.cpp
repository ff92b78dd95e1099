#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "peak_memory.hpp"
#include "pdf-reader/read_pdf.hpp"
#include "tools/fixtures/pdf_file_builder.hpp"
#include "tools/fixtures/pdf_image_sheets.hpp"
#include "tools/fixtures/pdf_sheet_set.hpp"
#include "tools/fixtures/pdf_text_pages.hpp"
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

// Times read_pdf on the file and reports its ratio to peer commands on the same file.
void open_and_compare(benchmark::State& state, const fs::path& path,
                      const std::vector<std::pair<const char*, const char*>>& peers) {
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
  for (const auto& [counter, command] : peers) {
    if (const double peer = peer_seconds(command, path); peer > 0) state.counters[counter] = ours / peer;
  }
}

const std::vector<std::pair<const char*, const char*>> kInfoPeers{{"x_pdfinfo", "pdfinfo"},
                                                                  {"x_mutool_info", "mutool info"}};
const std::vector<std::pair<const char*, const char*>> kTextPeer{{"x_mutool_stext", "mutool draw -F stext -o /dev/null"}};
const std::vector<std::pair<const char*, const char*>> kDrawPeer{{"x_mutool_trace", "mutool draw -F trace -o /dev/null"}};

// One sheet whose content is a million path operators: short strokes over a grid.
std::vector<std::uint8_t> million_operator_page() {
  std::string content;
  for (int i = 0; i < 333'334; ++i) {
    const int x = i % 1000, y = i / 1000;
    content += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 1) + " " +
               std::to_string(y + 1) + " l S\n";
  }
  tavro::fixtures::PdfFileBuilder builder;
  const int stream = builder.add_stream("/Filter /FlateDecode", tavro::fixtures::flate_compress(content));
  return tavro::fixtures::pdf_with_pages(builder, {"/Contents " + tavro::fixtures::pdf_ref(stream)},
                                         "/MediaBox [0 0 1000 1000]");
}

void BM_OpenGeneratedSheetSet(benchmark::State& state) {
  static tavro::fixtures::ScratchDir scratch;
  static const fs::path path = scratch.write("sheets.pdf", tavro::fixtures::pdf_sheet_set(2000));
  open_and_compare(state, path, kInfoPeers);
}
BENCHMARK(BM_OpenGeneratedSheetSet)->Unit(benchmark::kMillisecond);

void BM_OpenRealPdfs(benchmark::State& state, const char* name) {
  const fs::path path = fs::path(TAVRO_REAL_FILES_DIR) / "pdf" / name;
  if (!fs::exists(path)) {
    state.SkipWithError("no ../shared/real-files");
    return;
  }
  open_and_compare(state, path, kInfoPeers);
}
BENCHMARK_CAPTURE(BM_OpenRealPdfs, die_cut, "die-cut-drawing.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenRealPdfs, drawing_frame, "drawing-frame-22x17in-layers.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenRealPdfs, gis_map, "gis-map-layers-geo-measure.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenRealPdfs, schematic, "schematic-sheet-a3.pdf")->Unit(benchmark::kMillisecond);

void BM_InterpretMillionOperators(benchmark::State& state) {
  static tavro::fixtures::ScratchDir scratch;
  static const fs::path path = scratch.write("million.pdf", million_operator_page());
  open_and_compare(state, path, kDrawPeer);
}
BENCHMARK(BM_InterpretMillionOperators)->Unit(benchmark::kMillisecond);

void BM_InterpretRealVectorPdf(benchmark::State& state) {
  const fs::path path = fs::path(TAVRO_REAL_FILES_DIR) / "pdf" / "die-cut-drawing.pdf";
  if (!fs::exists(path)) {
    state.SkipWithError("no ../shared/real-files");
    return;
  }
  open_and_compare(state, path, kDrawPeer);
}
BENCHMARK(BM_InterpretRealVectorPdf)->Unit(benchmark::kMillisecond);

// Sheets that all draw one title-block form holding one logo image: the image is converted once and
// held once, so memory follows the drawing, not the number of sheets sharing it.
void BM_OpenSheetsSharingTitleBlock(benchmark::State& state) {
  static tavro::fixtures::ScratchDir scratch;
  const auto sheets = static_cast<std::size_t>(state.range(0));
  const fs::path path =
      scratch.write("title-block-" + std::to_string(sheets) + ".pdf", tavro::fixtures::pdf_image_sheets(sheets));
  open_and_compare(state, path, kDrawPeer);
}
BENCHMARK(BM_OpenSheetsSharingTitleBlock)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

void BM_ShowTextOfAManual(benchmark::State& state) {
  static tavro::fixtures::ScratchDir scratch;
  static const fs::path path = scratch.write("manual.pdf", tavro::fixtures::pdf_text_pages(200));
  open_and_compare(state, path, kTextPeer);
}
BENCHMARK(BM_ShowTextOfAManual)->Unit(benchmark::kMillisecond);
