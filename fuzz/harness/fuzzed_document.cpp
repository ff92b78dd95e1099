/*
 * Chooses a reader by the input's first four bytes and turns a refusal by either one into an empty
 * optional. Input without "%PDF" is parsed and zipped in memory first, so even bytes holding no
 * separator reach the DWFx reader, with no entries.
 */
#include "fuzz/harness/fuzzed_document.hpp"

#include <sstream>
#include <string>
#include <string_view>

#include "core/dwfx/package_reader.hpp"
#include "fuzz/harness/entry_list.hpp"
#include "fuzz/harness/fuzz_limits.hpp"
#include "pdf-reader/read_pdf.hpp"

namespace tavro::fuzz {

std::optional<Document> fuzzed_document(std::span<const std::uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (text.starts_with("%PDF")) {
    auto document = read_pdf(data, "fuzz", kOutputPdfWorkBudget);
    if (!document) return std::nullopt;
    return std::move(document).value();
  }
  const auto archive = zip_entry_list(parse_entry_list(data));
  std::istringstream input(std::string(archive.begin(), archive.end()));
  auto document = dwfx::read_dwfx(input, kOutputReadLimits);
  if (!document) return std::nullopt;
  return std::move(document).value();
}

}  // namespace tavro::fuzz
