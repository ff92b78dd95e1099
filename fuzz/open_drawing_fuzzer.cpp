// The loader as the application calls it on a file the user chose; the extension is fixed per build
// of this target (dwf, dwfx, xps), so the file sniffing, the zip layer and the legacy header are reached.
#include <cstddef>
#include <cstdint>

#include "core/loader/open_drawing.hpp"
#include "fuzz/harness/check_outputs.hpp"
#include "fuzz/harness/fuzz_limits.hpp"
#include "fuzz/harness/one_core.hpp"
#include "fuzz/harness/scratch_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  const auto path = tavro::fuzz::write_scratch_file(data, size, TAVRO_FUZZ_EXTENSION);
  if (const auto document = tavro::open_drawing(path, tavro::fuzz::kReadLimits))
    tavro::fuzz::check_document_outputs(*document);
  return 0;
}
