#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavro::pdf_reader {

// A Unicode character and the glyph ID that shows it.
struct CodePair {
  char32_t character = 0;
  std::uint16_t glyph = 0;
};

// The sfnt program (TrueType or OpenType) with its character maps replaced by one Unicode map built
// from the pairs; tables in tag order, checksums recomputed. Missing OS/2, name and post tables are
// added (named family). Nothing when the program is not a well-formed sfnt container or there are
// no pairs.
std::optional<std::vector<std::uint8_t>> add_unicode_cmap(std::span<const std::uint8_t> program,
                                                          std::vector<CodePair> pairs, std::string_view family);

// The glyph count of an sfnt program's maxp table; nothing when it has none or is malformed.
std::optional<std::size_t> sfnt_glyph_count(std::span<const std::uint8_t> program);

}  // namespace tavro::pdf_reader
