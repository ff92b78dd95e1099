// The DWFx writer on a model read from the input (a PDF, or a DWFx package as an entry list): fixed
// pages, resources, fonts, manifest and annotations; the package it writes must read back. Fonts the
// sheets name but do not carry get a small stand-in: the writer copies the fallback font without
// reading it, and the system's (hundreds of KiB, deflated once per such font) would make every run slow.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "converter/write_dwfx.hpp"
#include "core/dwfx/package_reader.hpp"
#include "fuzz/harness/fuzzed_document.hpp"
#include "fuzz/harness/one_core.hpp"

namespace {

// A TrueType version tag and zeros, longer than the 32 bytes the obfuscation of an .odttf part covers.
tavro::SharedBytes stand_in_font() {
  std::vector<std::uint8_t> font(48);
  font[1] = 1;
  return tavro::SharedBytes(std::move(font));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  using namespace tavro;
  static const converter::FallbackFonts fonts = [](std::string_view) {
    return std::optional<converter::FallbackFont>({"stand-in.ttf", stand_in_font()});
  };
  const auto document = fuzz::fuzzed_document({data, size});
  if (!document) return 0;
  const auto package = converter::dwfx_package_bytes(*document, fonts);
  if (!package) return 0;
  std::istringstream input(std::string(package->begin(), package->end()));
  if (auto read = dwfx::read_dwfx(input); !read) {
    std::fprintf(stderr, "written DWFx does not read back: %s\n", read.error().message().c_str());
    std::abort();
  }
  return 0;
}
