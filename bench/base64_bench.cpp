#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/support/base64.hpp"

namespace {

// The encoding of a binary answer (a geomBin or a font program) into its text.
void BM_Base64WriteOfOneMegabyte(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(1 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  const auto text = std::make_unique_for_overwrite<char[]>(tavro::base64_size(bytes.size()));
  for (auto _ : state) {
    tavro::base64_write(bytes, text.get());
    benchmark::DoNotOptimize(text.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Base64WriteOfOneMegabyte)->Unit(benchmark::kMicrosecond);

}  // namespace
