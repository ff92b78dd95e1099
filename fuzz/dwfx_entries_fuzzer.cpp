// A DWFx or XPS package given as its list of entries, zipped here, read from memory as from a file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/dwfx/package_reader.hpp"
#include "fuzz/harness/check_outputs.hpp"
#include "fuzz/harness/entry_list.hpp"
#include "fuzz/harness/fuzz_limits.hpp"
#include "fuzz/harness/one_core.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  const auto archive = tavro::fuzz::zip_entry_list(tavro::fuzz::parse_entry_list({data, size}));
  std::istringstream input(std::string(archive.begin(), archive.end()));
  if (const auto document = tavro::dwfx::read_dwfx(input, tavro::fuzz::kReadLimits))
    tavro::fuzz::check_document_outputs(*document);
  return 0;
}
