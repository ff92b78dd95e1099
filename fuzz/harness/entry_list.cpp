/*
 * Turns a flat byte string into named entries, writes such entries back in the same form, and
 * packs them into a zip. Parsing refuses nothing: bytes before the first separator are dropped,
 * and input without a separator gives an empty list.
 */
#include "fuzz/harness/entry_list.hpp"

#include <algorithm>
#include <string_view>

#include "core/zip/zip_writer.hpp"

namespace tavro::fuzz {

EntryList parse_entry_list(std::span<const std::uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  EntryList entries;
  std::size_t pos = text.find(kEntrySeparator);
  while (pos != std::string_view::npos) {
    const std::size_t name_start = pos + kEntrySeparator.size();
    const std::size_t next = text.find(kEntrySeparator, name_start);
    const std::string_view entry = text.substr(name_start, next == std::string_view::npos ? next : next - name_start);
    // An entry without a newline is all name: "a.xml" followed directly by the next separator has
    // an empty body, since that separator's own leading newline is not part of the entry.
    const std::size_t line_end = std::min(entry.find('\n'), entry.size());
    const std::string_view body = line_end < entry.size() ? entry.substr(line_end + 1) : std::string_view();
    entries.emplace_back(std::string(entry.substr(0, line_end)), std::vector<std::uint8_t>(body.begin(), body.end()));
    pos = next;
  }
  return entries;
}

std::vector<std::uint8_t> write_entry_list(const EntryList& entries) {
  std::vector<std::uint8_t> out;
  for (const auto& [name, bytes] : entries) {
    out.insert(out.end(), kEntrySeparator.begin(), kEntrySeparator.end());
    out.insert(out.end(), name.begin(), name.end());
    out.push_back('\n');
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

std::vector<std::uint8_t> zip_entry_list(const EntryList& entries) {
  ZipWriter writer;
  for (const auto& [name, bytes] : entries) (void)writer.add_stored(name, bytes);
  auto archive = writer.finish();
  // An archive that cannot be finished comes back as no bytes.
  return archive ? std::move(archive).value() : std::vector<std::uint8_t>();
}

}  // namespace tavro::fuzz
