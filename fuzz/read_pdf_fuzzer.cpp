// The PDF reader on a file's bytes: page tree, content streams, forms and images; what it reads must
// give well-formed outputs.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness/check_outputs.hpp"
#include "pdf-reader/read_pdf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto document = tavro::read_pdf({data, size}, "fuzz")) tavro::fuzz::check_document_outputs(*document);
  return 0;
}
