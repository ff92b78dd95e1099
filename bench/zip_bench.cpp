/*
 * Times reading one deflated zip entry and deflating a large text in short pieces, all in memory.
 * The inputs are generated from fixed formulas, so each run works on the same bytes.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/zip/zip_archive.hpp"
#include "core/zip/zip_deflate.hpp"
#include "core/zip/zip_writer.hpp"

namespace {

// A font-sized part that deflates about as well as a font program (about 4:1).
std::vector<std::uint8_t> font_like_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // On average one byte in four is pseudo-random; the others repeat i / 64, so bytes 128 to 191
    // are 2 where they aren't random. The cast wraps the value back to 0 at byte 16,384.
    bytes[i] = (state >> 16) % 4 == 0 ? static_cast<std::uint8_t>(state >> 24) : static_cast<std::uint8_t>(i / 64);
  }
  return bytes;
}

void BM_ReadDeflatedEntryOfOneMegabyte(benchmark::State& state) {
  const auto part = font_like_bytes(1 << 20);
  tavro::ZipWriter writer;
  if (!writer.add_deflated("Resources/Fonts/font.odttf", part, 6)) return state.SkipWithError("add_deflated");
  auto bytes = writer.finish();
  if (!bytes) return state.SkipWithError("finish");
  auto archive = tavro::ZipArchive::open_bytes(std::move(bytes).value());
  if (!archive) return state.SkipWithError("open_bytes");
  for (auto _ : state) {
    auto read = archive->read(0);
    if (!read) return state.SkipWithError("read");
    benchmark::DoNotOptimize(read->data());
  }
  // Counts the bytes after inflating, not the smaller size in the archive.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(part.size()));
}
BENCHMARK(BM_ReadDeflatedEntryOfOneMegabyte)->Unit(benchmark::kMicrosecond);

// A page part of 64 MiB of path markup, given in the short pieces a page writer appends, past the
// size deflated as one stream.
void BM_DeflatePagePartOf64Megabytes(benchmark::State& state) {
  std::string markup;
  // The numbers vary so that the lines aren't all alike: i = 13 gives 13 * 7919 % 100003 = 2944,
  // hence "M 2944,0 L 1,13".
  for (std::uint64_t i = 0; markup.size() < (64u << 20); ++i) {
    markup += "<Path Stroke=\"#000000\" StrokeThickness=\"0.5\" Data=\"M " + std::to_string(i * 7919 % 100003) +
              ",0 L 1," + std::to_string(i % 977) + "\"/>\n";
  }
  for (auto _ : state) {
    // Each iteration needs a stream of its own, as finish() ends it.
    tavro::DeflateStream part(6);
    // substr cuts the last piece short where fewer than 4096 bytes remain.
    for (std::size_t at = 0; at < markup.size(); at += 4096) part.append(std::string_view(markup).substr(at, 4096));
    auto entry = part.finish();
    if (!entry) return state.SkipWithError("finish");
    benchmark::DoNotOptimize(entry->data.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(markup.size()));
}
BENCHMARK(BM_DeflatePagePartOf64Megabytes)->Unit(benchmark::kMillisecond);

}  // namespace
