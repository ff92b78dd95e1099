// tavro-cross-output-files FOLDER: writes each cross-output page as FOLDER/<name>.dwfx and each
// cross-output PDF as FOLDER/<name>.pdf, and prints one JSON line describing them: the least ink
// overlap, and per page its file, tolerance in pixels at the render width and the layers to hide.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "converter/write_dwfx.hpp"
#include "core/support/json.hpp"
#include "core/support/replace_file.hpp"
#include "tools/fixtures/cross_output_pages.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace tavro;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  OrderedJson pages = OrderedJson::array();
  // Writes one file and describes it; false when it cannot be written.
  const auto add = [&](const auto& fixture, const fs::path& file, const Result<Unit, std::string>& written) {
    if (!written) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), written.error().c_str());
      return false;
    }
    pages.push_back({{"name", fixture.name},
                     {"file", file.string()},
                     {"tolerance", fixture.tolerance},
                     {"hidden", fixture.hidden}});
    return true;
  };
  for (const fixtures::CrossOutputPage& fixture : fixtures::cross_output_pages()) {
    Document document;
    document.source_format = SourceFormat::Dwfx;
    document.pages = {fixture.page};
    const fs::path file = folder / (fixture.name + ".dwfx");
    if (!add(fixture, file, converter::write_dwfx(document, file))) return 1;
  }
  for (const fixtures::CrossOutputPdf& fixture : fixtures::cross_output_pdfs()) {
    const fs::path file = folder / (fixture.name + ".pdf");
    if (!add(fixture, file, replace_file(file, fixture.bytes))) return 1;
  }
  const OrderedJson description{{"width", fixtures::kCrossOutputWidth},
                                {"leastOverlap", fixtures::kCrossOutputLeastOverlap},
                                {"pages", pages}};
  std::printf("%s\n", dump_json(description).c_str());
  return 0;
}
