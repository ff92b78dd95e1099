// The legacy WHIP! scan: the input is the inflated content of its streams (entries of an entry list,
// or the whole input as one stream), compressed here behind a "(DWF V00.55)" header, so mutations
// reach the image and text search rather than the inflater's error paths.
#include <cstddef>
#include <cstdint>

#include "core/dwf/legacy_document.hpp"
#include "fuzz/harness/check_outputs.hpp"
#include "fuzz/harness/entry_list.hpp"
#include "fuzz/harness/fuzz_limits.hpp"
#include "fuzz/harness/one_core.hpp"
#include "tools/fixtures/legacy_whip_builder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  auto streams = tavro::fuzz::parse_entry_list({data, size});
  if (streams.empty()) streams.emplace_back("", std::vector<std::uint8_t>(data, data + size));
  tavro::fixtures::LegacyWhipBuilder file;
  for (const auto& [name, content] : streams) {
    file.bytes(name);
    file.zlib_stream(content);
  }
  if (const auto document = tavro::dwf::read_legacy_dwf(file.data(), tavro::fuzz::kReadLimits))
    tavro::fuzz::check_document_outputs(*document);
  return 0;
}
