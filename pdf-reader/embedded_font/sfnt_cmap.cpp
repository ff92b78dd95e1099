#include "pdf-reader/embedded_font/sfnt_cmap.hpp"

#include "core/support/sfnt_tables.hpp"
#include "pdf-reader/embedded_font/big_endian.hpp"
#include "pdf-reader/embedded_font/sfnt_minimal_tables.hpp"

#include <algorithm>
#include <array>

namespace tavro::pdf_reader {
namespace {

constexpr std::array<std::uint8_t, 4> kCff{'O', 'T', 'T', 'O'};

struct Group {
  std::uint32_t start = 0, end = 0, glyph = 0;
};

// The stable sort keeps duplicates in the caller's order, so the first pair given for a character
// wins. Pairs 65 to 3, 66 to 4 and 67 to 9 give {65, 66, 3} and {67, 67, 9}, since 67 would need
// glyph 5 to extend the first group.
std::vector<Group> build_groups(std::vector<CodePair> pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const CodePair& a, const CodePair& b) { return a.character < b.character; });
  std::vector<Group> groups;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0 && pairs[i].character == pairs[i - 1].character) continue;
    const std::uint32_t c = pairs[i].character;
    if (!groups.empty() && c == groups.back().end + 1 &&
        pairs[i].glyph == std::uint64_t{groups.back().glyph} + (c - groups.back().start)) {
      groups.back().end = c;
    } else {
      groups.push_back({c, c, pairs[i].glyph});
    }
  }
  return groups;
}

std::vector<std::uint8_t> unicode_cmap_table(const std::vector<Group>& groups) {
  std::vector<std::uint8_t> t;
  put_u16(t, 0);   // version
  put_u16(t, 1);   // one encoding record
  put_u16(t, 3);   // Windows
  put_u16(t, 10);  // Unicode full repertoire
  // The subtable starts after the 4-byte header and one 8-byte record.
  put_u32(t, 12);
  put_u16(t, 12);  // format 12
  put_u16(t, 0);
  // The length counts from the format field: 16 bytes of header and 12 a group, so 40 for two
  // groups.
  put_u32(t, static_cast<std::uint32_t>(16 + 12 * groups.size()));
  put_u32(t, 0);  // language
  put_u32(t, static_cast<std::uint32_t>(groups.size()));
  for (const Group& g : groups) {
    put_u32(t, g.start);
    put_u32(t, g.end);
    put_u32(t, g.glyph);
  }
  return t;
}

}  // namespace

std::optional<std::size_t> sfnt_glyph_count(std::span<const std::uint8_t> program) {
  const auto tables = read_sfnt_tables(program);
  if (!tables) return std::nullopt;
  for (const SfntTable& table : *tables) {
    // The count is the 16-bit value at offset 4, hence the six bytes required.
    if (table.is("maxp") && table.bytes.size() >= 6) return std::size_t{sfnt_u16(table.bytes, 4)};
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> add_unicode_cmap(std::span<const std::uint8_t> program,
                                                          std::vector<CodePair> pairs, std::string_view family) {
  if (pairs.empty()) return std::nullopt;
  auto read = read_sfnt_tables(program);
  if (!read) return std::nullopt;
  std::vector<SfntTable> tables;
  for (const SfntTable& table : *read) {
    if (!table.is("cmap")) tables.push_back(table);
  }
  const std::vector<Group> groups = build_groups(std::move(pairs));
  const std::vector<std::uint8_t> cmap = unicode_cmap_table(groups);
  tables.push_back({{'c', 'm', 'a', 'p'}, cmap});
  // Subset programs often leave out tables that font sanitizers require: the smallest valid ones stand in.
  const auto has = [&](std::string_view tag) {
    return std::any_of(tables.begin(), tables.end(), [&](const SfntTable& t) { return t.is(tag); });
  };
  // These buffers outlive the blocks that fill them, so a table entry that only refers to their
  // bytes is still good when write_sfnt reads it.
  std::vector<std::uint8_t> os2, name, post;
  if (!has("OS/2")) {
    const auto hhea = std::find_if(tables.begin(), tables.end(), [](const SfntTable& t) { return t.is("hhea"); });
    // Without hhea the empty span makes the vertical metrics 0. The groups are in character order
    // and not empty here, as pairs was not.
    os2 = minimal_os2_table(hhea != tables.end() ? hhea->bytes : std::span<const std::uint8_t>(), groups.front().start,
                            groups.back().end);
    tables.push_back({{'O', 'S', '/', '2'}, os2});
  }
  if (!has("name")) {
    name = minimal_name_table(family);
    tables.push_back({{'n', 'a', 'm', 'e'}, name});
  }
  if (!has("post")) {
    post = minimal_post_table();
    tables.push_back({{'p', 'o', 's', 't'}, post});
  }
  // A CFF-flavoured program keeps its tag, so readers still look for its CFF outlines.
  const bool cff = std::equal(kCff.begin(), kCff.end(), program.begin());
  return write_sfnt(cff ? read_u32(program, 0) : kSfntTrueTypeVersion, std::move(tables));
}

}  // namespace tavro::pdf_reader
