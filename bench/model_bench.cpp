/*
 * Times copying a whole Document from a source built before the loop; freeing each clone counts
 * too, as it ends inside the loop body.
 */
#include <benchmark/benchmark.h>

#include "tools/fixtures/synthetic_document.hpp"

namespace {

void BM_CloneDocumentOfOneMillionPrimitives(benchmark::State& state) {
  const tavro::Document source = tavro::fixtures::synthetic_lines_document(10, 1'000'000, 20);
  for (auto _ : state) {
    tavro::Document clone = source;
    benchmark::DoNotOptimize(clone.pages.data());
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_CloneDocumentOfOneMillionPrimitives)->Unit(benchmark::kMillisecond);

}  // namespace
