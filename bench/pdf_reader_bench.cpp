#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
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

constexpr int kPeerRuns = 5;

// CPU seconds (user and system) spent so far by this process or by its waited-for children. The
// ratios compare CPU time, which a loaded machine disturbs far less than wall time.
double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Mean CPU time of one run of a peer command on path, in seconds (process start included).
double peer_seconds(const std::string& command, const fs::path& path) {
  const std::string line = command + " '" + path.string() + "' >/dev/null 2>&1";
  const double start = cpu_seconds(RUSAGE_CHILDREN);
  for (int i = 0; i < kPeerRuns; ++i) {
    if (std::system(line.c_str()) != 0) return 0;
  }
  return (cpu_seconds(RUSAGE_CHILDREN) - start) / kPeerRuns;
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
    const double start = cpu_seconds(RUSAGE_SELF);
    auto document = tavro::read_pdf(bytes, "bench");
    seconds += cpu_seconds(RUSAGE_SELF) - start;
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

// One line, then spaces past the page's content cap: the content is read while it is decoded, up to
// the cap, and never held whole (peak_MiB stays far below the cap).
void BM_ReadContentPastTheCap(benchmark::State& state) {
  static tavro::fixtures::ScratchDir scratch;
  static const fs::path path = [] {
    tavro::fixtures::PdfFileBuilder builder;
    const std::string spaces(std::size_t{1} << 20, ' ');
    const int stream = builder.add_stream(
        "/Filter /FlateDecode", tavro::fixtures::flate_compress_repeated("0 0 m 10 10 l S\n", spaces, 300));
    return scratch.write("past-the-cap.pdf", tavro::fixtures::pdf_with_pages(
                                                 builder, {"/Contents " + tavro::fixtures::pdf_ref(stream)},
                                                 "/MediaBox [0 0 200 200]"));
  }();
  open_and_compare(state, path, {});
}
BENCHMARK(BM_ReadContentPastTheCap)->Unit(benchmark::kMillisecond);

// A 16000 x 16000 RGB image (768 MB of samples) drawn on one page: kept shrunk to the pixel budget as
// it is decoded.
void BM_ReadImagePastThePixelBudget(benchmark::State& state) {
  static tavro::fixtures::ScratchDir scratch;
  static const fs::path path = [] {
    constexpr std::size_t kSide = 16'000;
    tavro::fixtures::PdfFileBuilder builder;
    const std::string row(kSide * 3, '\x80');
    const int image = builder.add_stream("/Type /XObject /Subtype /Image /Width 16000 /Height 16000 /ColorSpace "
                                         "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                         tavro::fixtures::flate_compress_repeated("", row, kSide));
    const int content = builder.add_stream("", "q 200 0 0 200 0 0 cm /Im Do Q");
    return scratch.write("image-past-the-budget.pdf",
                         tavro::fixtures::pdf_with_pages(builder,
                                                         {"/Contents " + tavro::fixtures::pdf_ref(content) +
                                                          " /Resources << /XObject << /Im " +
                                                          tavro::fixtures::pdf_ref(image) + " >> >>"},
                                                         "/MediaBox [0 0 200 200]"));
  }();
  open_and_compare(state, path, {});
}
BENCHMARK(BM_ReadImagePastThePixelBudget)->Unit(benchmark::kMillisecond);

void BM_InterpretRealVectorPdf(benchmark::State& state) {
  const fs::path path = fs::path(TAVRO_REAL_FILES_DIR) / "pdf" / "die-cut-drawing.pdf";
  if (!fs::exists(path)) {
    state.SkipWithError("no ../shared/real-files");
    return;
  }
  open_and_compare(state, path, kDrawPeer);
}
BENCHMARK(BM_InterpretRealVectorPdf)->Unit(benchmark::kMillisecond);

// Every page of each file of ../shared/hostile/pdf read into the model, with no output written: the
// reading side of the hostile-file benchmark.
const bool hostile_registered = [] {
  const fs::path dir = fs::path(TAVRO_REAL_FILES_DIR) / ".." / "hostile" / "pdf";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.path().extension() != ".pdf") continue;
    benchmark::RegisterBenchmark(("BM_ReadHostilePdf/" + entry.path().filename().string()).c_str(),
                                 [path = entry.path()](benchmark::State& state) { open_and_compare(state, path, {}); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return true;
}();

// A set of sheets whose title blocks all show text in one embedded font object (DejaVu Sans as a
// Type0 font with a ToUnicode map, whose program the reader rebuilds for the web view).
std::vector<std::uint8_t> sheets_sharing_one_font(std::size_t sheets, const fs::path& font_path) {
  std::ifstream font(font_path, std::ios::binary);
  const std::string program{std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>()};
  tavro::fixtures::PdfFileBuilder builder;
  builder.reserve();  // catalog
  builder.reserve();  // page tree
  // DejaVu Sans keeps the standard glyph order: glyph 3 is the space, each printable ASCII one 29 on.
  const int to_unicode = builder.add_stream(
      "", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> <FFFF> "
          "endcodespacerange 1 beginbfrange <0003> <005F> <0020> endbfrange endcmap end end");
  const int file = builder.add_stream("/Filter /FlateDecode", tavro::fixtures::flate_compress(program));
  const int descriptor = builder.add("<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans /Flags 32 /FontFile2 " +
                                     tavro::fixtures::pdf_ref(file) + " >>");
  const int cid_font = builder.add(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " + tavro::fixtures::pdf_ref(descriptor) + " /DW 600 >>");
  const int type0 = builder.add("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans /Encoding /Identity-H "
                                "/DescendantFonts [" + tavro::fixtures::pdf_ref(cid_font) + "] /ToUnicode " +
                                tavro::fixtures::pdf_ref(to_unicode) + " >>");
  const int resources = builder.add("<< /Font << /F1 " + tavro::fixtures::pdf_ref(type0) + " >> >>");
  const auto shown = [](const std::string& text) {
    std::string hex;
    char code[5];
    for (const char c : text) std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c) - 29), hex += code;
    return "<" + hex + "> Tj";
  };
  std::string kids;
  for (std::size_t sheet = 0; sheet < sheets; ++sheet) {
    std::string content = "0.5 w 20 20 1150 802 re S 850 20 m 850 120 l 1170 120 l S BT /F1 10 Tf";
    const char* const lines[] = {"PLANTA DO PISO 1", "ESCALA 1:100", "DESENHADO ADMINISTRADOR", "REVISAO C"};
    for (int line = 0; line < 4; ++line) {
      content += " 1 0 0 1 860 " + std::to_string(100 - 22 * line) + " Tm " + shown(lines[line]);
    }
    content += " 1 0 0 1 1100 34 Tm " + shown("FOLHA " + std::to_string(sheet + 1)) + " ET";
    const int stream = builder.add_stream("/Filter /FlateDecode", tavro::fixtures::flate_compress(content));
    kids += tavro::fixtures::pdf_ref(builder.add("<< /Type /Page /Parent 2 0 R /Contents " +
                                                 tavro::fixtures::pdf_ref(stream) + " /Resources " +
                                                 tavro::fixtures::pdf_ref(resources) + " >>")) + " ";
  }
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.set(2, "<< /Type /Pages /MediaBox [0 0 1190 842] /Count " + std::to_string(sheets) + " /Kids [" + kids + "] >>");
  builder.set_trailer("/Root 1 0 R");
  return builder.build();
}

void BM_OpenSheetsSharingOneFont(benchmark::State& state) {
  const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(font)) {
    state.SkipWithError("fonts-dejavu-core is not installed");
    return;
  }
  static tavro::fixtures::ScratchDir scratch;
  static const fs::path path = scratch.write("one-font.pdf", sheets_sharing_one_font(2000, font));
  open_and_compare(state, path, kTextPeer);
}
BENCHMARK(BM_OpenSheetsSharingOneFont)->Unit(benchmark::kMillisecond);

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

// A manual typeset by pdfTeX: 17 pages in seven embedded Type 1 subsets, each converted to CFF once.
void BM_OpenManualInEmbeddedType1Fonts(benchmark::State& state) {
  const fs::path path = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
  if (!fs::exists(path)) {
    state.SkipWithError("shared-mime-info is not installed");
    return;
  }
  open_and_compare(state, path, kTextPeer);
}
BENCHMARK(BM_OpenManualInEmbeddedType1Fonts)->Unit(benchmark::kMillisecond);

}  // namespace

void BM_ShowTextOfAManual(benchmark::State& state) {
  static tavro::fixtures::ScratchDir scratch;
  static const fs::path path = scratch.write("manual.pdf", tavro::fixtures::pdf_text_pages(200));
  open_and_compare(state, path, kTextPeer);
}
BENCHMARK(BM_ShowTextOfAManual)->Unit(benchmark::kMillisecond);
