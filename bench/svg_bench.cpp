/*
 * Times turning a page into SVG, either as one string or as pieces passed to a callback, over
 * synthetic sheets of lines, texts or one image. Each benchmark builds its page once and hands it
 * to one of the two run functions, except the JSON one, which has its own loop because it also
 * passes an escaping function. The output is only counted, not kept.
 */
#include <benchmark/benchmark.h>

#include "core/support/json_text.hpp"
#include "core/svg/page_svg.hpp"
#include "peak_memory.hpp"
#include "tools/fixtures/geometry_sheets.hpp"

namespace {

void run_page_to_svg(benchmark::State& state, const tavro::Page& page) {
  tavro::bench::reset_peak_memory();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string svg = tavro::page_to_svg(page, false);
    bytes += svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  // bytes adds up over all iterations, so dividing by their number gives the size of one SVG: 300
  // MiB over 3 iterations reports 100.
  state.counters["svg_MiB"] = double(bytes) / double(state.iterations()) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// The text as get_page_svg hands it out: in pieces, written on the data-parallel pool where a list is long.
void run_write_page_svg(benchmark::State& state, const tavro::Page& page) {
  tavro::bench::reset_peak_memory();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The counter has no lock, so this relies on the pieces being handed over one at a time, even
    // when several threads write them.
    tavro::write_page_svg(page, [&](std::string_view piece) {
      bytes += piece.size();
      benchmark::DoNotOptimize(piece.data());
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["svg_MiB"] = double(bytes) / double(state.iterations()) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

// The text as get_page_svg answers it: the pieces escaped as one JSON string, each where it is written.
void BM_PageSvgJsonPiecesFiveMillionSegments(benchmark::State& state) {
  // Static because the library may call the function several times while it settles on an
  // iteration count. The page stays in memory, so it is part of the peak reported.
  static const tavro::Page page = tavro::fixtures::polyline_sheet(5'000'000);
  tavro::bench::reset_peak_memory();
  std::size_t bytes = 0;
  const auto count = [&](std::string_view piece) {
    bytes += piece.size();
    benchmark::DoNotOptimize(piece.data());
  };
  for (auto _ : state) {
    // Escaping appends straight to the output buffer, so the unescaped SVG needs no second pass.
    tavro::write_page_svg(page, count, [](std::string_view part, std::string& out) { tavro::append_json_string_part(out, part); });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["json_MiB"] = double(bytes) / double(state.iterations()) / (1 << 20);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}
// Wall-clock time, since the CPU time of the calling thread would miss the work done on the pool's
// threads.
BENCHMARK(BM_PageSvgJsonPiecesFiveMillionSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageSvgMillionSegments(benchmark::State& state) {
  static const tavro::Page page = tavro::fixtures::polyline_sheet(1'000'000);
  run_page_to_svg(state, page);
}
BENCHMARK(BM_PageSvgMillionSegments)->Unit(benchmark::kMillisecond);

void BM_PageSvgTwentyMegabyteImage(benchmark::State& state) {
  // 20 shifted left by 20 is 20,971,520 bytes of image.
  static const tavro::Page page = tavro::fixtures::image_sheet(20 << 20);
  run_page_to_svg(state, page);
}
BENCHMARK(BM_PageSvgTwentyMegabyteImage)->Unit(benchmark::kMillisecond);

void BM_PageSvgHundredThousandTexts(benchmark::State& state) {
  static const tavro::Page page = tavro::fixtures::text_sheet(100'000);
  run_page_to_svg(state, page);
}
BENCHMARK(BM_PageSvgHundredThousandTexts)->Unit(benchmark::kMillisecond);

void BM_PageSvgPiecesMillionSegments(benchmark::State& state) {
  static const tavro::Page page = tavro::fixtures::polyline_sheet(1'000'000);
  run_write_page_svg(state, page);
}
BENCHMARK(BM_PageSvgPiecesMillionSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageSvgPiecesHundredThousandTexts(benchmark::State& state) {
  static const tavro::Page page = tavro::fixtures::text_sheet(100'000);
  run_write_page_svg(state, page);
}
BENCHMARK(BM_PageSvgPiecesHundredThousandTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
