// A DWF package (manifest and W2D streams) given as its list of entries, zipped here into a .dwf file.
#include <cstddef>
#include <cstdint>

#include "core/dwf/package.hpp"
#include "fuzz/harness/check_outputs.hpp"
#include "fuzz/harness/entry_list.hpp"
#include "fuzz/harness/fuzz_limits.hpp"
#include "fuzz/harness/one_core.hpp"
#include "fuzz/harness/scratch_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  const auto archive = tavro::fuzz::zip_entry_list(tavro::fuzz::parse_entry_list({data, size}));
  const auto path = tavro::fuzz::write_scratch_file(archive.data(), archive.size(), "dwf");
  if (const auto document = tavro::dwf::read_dwf(path, tavro::fuzz::kReadLimits))
    tavro::fuzz::check_document_outputs(*document);
  return 0;
}
