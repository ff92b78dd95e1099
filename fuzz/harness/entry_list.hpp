#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tavro::fuzz {

// The structure-aware input of the package targets: named entries, each written as the separator
// line, the entry's name on one line, then its bytes. Text mutations then reach the parts' XML and
// relationships instead of breaking the zip structure around them.
inline constexpr std::string_view kEntrySeparator = "\n=====tavro-entry=====\n";

using EntryList = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

EntryList parse_entry_list(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> write_entry_list(const EntryList& entries);

// The entries as a zip archive of stored entries; names the writer refuses are left out.
std::vector<std::uint8_t> zip_entry_list(const EntryList& entries);

}  // namespace tavro::fuzz
