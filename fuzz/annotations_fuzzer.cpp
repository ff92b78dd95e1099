// The annotation records of a package's annotations.json as the DWFx reader takes them; what is read
// must write back as JSON that parses to as many records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/model/annotation_entry_json.hpp"
#include "core/support/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto json = tavro::parse_json_strict(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  const auto entries = tavro::annotation_entries_from_json(*json);
  if (!entries) return 0;
  const std::string written = tavro::annotation_entries_to_json(*entries).dump();
  const auto again = tavro::parse_json_strict(written);
  if (!again || !again->is_array() || again->size() != entries->size()) {
    std::fprintf(stderr, "annotations written back do not parse as %zu records\n", entries->size());
    std::abort();
  }
  return 0;
}
