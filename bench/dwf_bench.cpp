/*
 * Times the decoding of W2D streams and the scan of a legacy WHIP file, both over input generated
 * in memory before the timed loop. The two W2D benchmarks differ only in their stream and share
 * time_decode_w2d, which fails the run if decoding does and reports the primitives kept and the
 * peak memory.
 */
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.hpp"
#include "core/dwf/w2d.hpp"
#include "core/dwf/whip.hpp"
#include "tools/fixtures/legacy_whip_builder.hpp"
#include "tools/fixtures/w2d_stream_writer.hpp"

namespace {

// Decodes the stream in each round; counts the primitives kept, those of layer runs included.
void time_decode_w2d(benchmark::State& state, const std::vector<std::uint8_t>& stream) {
  tavro::bench::reset_peak_memory();
  std::size_t primitives = 0;
  for (auto _ : state) {
    auto page = tavro::dwf::decode_w2d(stream, "Folha");
    if (!page) return state.SkipWithError(page.error().message().c_str());
    // Cleared in each round, so the counter describes one decoded page and not the sum over all
    // rounds.
    primitives = 0;
    for (const auto& primitive : page->primitives) {
      const auto* run = std::get_if<tavro::Group>(&primitive);
      // A group counts as its direct children: two groups of three and one loose line give 3 + 3 +
      // 1 = 7. An empty group adds nothing.
      primitives += run ? run->children.size() : 1;
    }
    benchmark::DoNotOptimize(page->primitives.data());
  }
  state.counters["primitives"] = static_cast<double>(primitives);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

void BM_DecodeW2dMillionRecordsFiftyLayers(benchmark::State& state) {
  // Generated before time_decode_w2d resets the peak, so the cost of building it is not timed.
  const auto stream = tavro::fixtures::synthetic_w2d_stream(1'000'000, 50);
  time_decode_w2d(state, stream);
  state.counters["stream_MiB"] = static_cast<double>(stream.size()) / (1 << 20);
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_DecodeW2dMillionRecordsFiftyLayers)->Unit(benchmark::kMillisecond);

// The hostile line bomb's stream: 4 million one-line records, more than a sheet's budget keeps; with
// the argument 1, all on one layer.
void BM_DecodeW2dLineBomb(benchmark::State& state) {
  tavro::fixtures::W2dStreamWriter writer;
  writer.header();
  // Written once ahead of the lines, so it applies to all that follow; with the argument 0 the
  // stream names no layer.
  if (state.range(0) == 1) writer.layer("Camada");
  for (int i = 0; i < 4'000'000; ++i) writer.line(0, 0, 100, 100);
  time_decode_w2d(state, writer.bytes());
}
BENCHMARK(BM_DecodeW2dLineBomb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScanLegacyWhip20MiB(benchmark::State& state) {
  // 20u << 20 is 20,971,520 bytes; the counters below use the size actually built.
  const auto file = tavro::fixtures::large_whip_file(20u << 20);
  tavro::bench::reset_peak_memory();
  std::size_t images = 0, texts = 0, streams = 0;
  for (auto _ : state) {
    auto scan = tavro::dwf::scan_legacy_whip(file);
    if (!scan) {
      state.SkipWithError(scan.error().message().c_str());
      return;
    }
    // Overwritten in each round, so the counts are those of a single scan.
    images = scan->image_count;
    texts = scan->text_count;
    streams = scan->stream_count;
    benchmark::DoNotOptimize(scan->page.primitives.data());
  }
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1 << 20);
  state.counters["streams"] = static_cast<double>(streams);
  state.counters["images"] = static_cast<double>(images);
  state.counters["texts"] = static_cast<double>(texts);
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ScanLegacyWhip20MiB)->Unit(benchmark::kMillisecond);

}  // namespace
