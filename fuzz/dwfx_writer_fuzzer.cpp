// The DWFx writer on a model read from the input (a PDF, or a DWFx package as an entry list): fixed
// pages, resources, fonts, manifest and annotations; the package it writes must read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "converter/write_dwfx.hpp"
#include "core/dwfx/package_reader.hpp"
#include "fuzz/harness/fuzzed_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavro;
  const auto document = fuzz::fuzzed_document({data, size});
  if (!document) return 0;
  const auto package = converter::dwfx_package_bytes(*document);
  if (!package) return 0;
  std::istringstream input(std::string(package->begin(), package->end()));
  if (auto read = dwfx::read_dwfx(input); !read) {
    std::fprintf(stderr, "written DWFx does not read back: %s\n", read.error().message().c_str());
    std::abort();
  }
  return 0;
}
