/*
 * Times reading XAML pages from text already in memory: read_page parses the dictionary and the
 * page, turns each layer into primitives and counts them. The count is reported as a counter,
 * which shows whether two runs did the same work.
 */
#include <benchmark/benchmark.h>

#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "tools/fixtures/xaml_pages.hpp"

namespace {

using namespace tavro;
using namespace tavro::dwfx;

// Parses the page and its dictionary part and builds its layers, as the package reader does.
std::size_t read_page(const fixtures::SyntheticFixedPage& input) {
  ExternalDictionaries external;
  // Comes before the page, whose layers look the dictionary up by name. A dictionary that doesn't
  // parse is left out and the page is still read, whereas a page that doesn't parse gives 0.
  if (auto part = parse_xml_document(input.dictionary)) {
    parse_resource_dictionary(part.value()->document_element(), external[input.dictionary_name]);
  }
  auto page = parse_xml_document(input.page);
  if (!page) return 0;
  const BrushDictionary resources;
  std::size_t primitives = 0;
  for (pugi::xml_node child : page.value()->document_element().children()) {
    // Children without a layer name are passed over and add nothing to the count.
    if (xaml_layer_name(child)) primitives += parse_xaml_layer(child, resources, external).content.size();
  }
  return primitives;
}

void BM_ParseFixedPage(benchmark::State& state) {
  const auto input = fixtures::synthetic_fixed_page({.paths = 200'000, .glyphs = 5'000, .layers = 100, .brushes = 500});
  std::size_t primitives = 0;
  for (auto _ : state) {
    primitives = read_page(input);
    benchmark::DoNotOptimize(primitives);
  }
  state.counters["primitives"] = static_cast<double>(primitives);
  state.counters["page_MiB"] = static_cast<double>(input.page.size()) / (1024.0 * 1024.0);
  // Only the page's own bytes count towards the rate; the dictionary's are parsed within the timed
  // loop but left out.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.page.size()));
}
BENCHMARK(BM_ParseFixedPage)->Unit(benchmark::kMillisecond);

// Many canvases referencing one large dictionary part: linked, not copied, per canvas.
void BM_CanvasesSharingOneDictionary(benchmark::State& state) {
  const auto input = fixtures::canvases_sharing_dictionary(10'000, 20'000);
  std::size_t primitives = 0;
  for (auto _ : state) {
    primitives = read_page(input);
    benchmark::DoNotOptimize(primitives);
  }
  state.counters["primitives"] = static_cast<double>(primitives);
}
BENCHMARK(BM_CanvasesSharingOneDictionary)->Unit(benchmark::kMillisecond);

}  // namespace
