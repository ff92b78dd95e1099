#include "pdf-reader/embedded_font/sfnt_cmap.hpp"

#include "pdf-reader/embedded_font/big_endian.hpp"
#include "pdf-reader/embedded_font/sfnt_minimal_tables.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace tavro::pdf_reader {
namespace {

using Tag = std::array<std::uint8_t, 4>;

struct Table {
  Tag tag{};
  std::span<const std::uint8_t> bytes;
};

struct Group {
  std::uint32_t start = 0, end = 0, glyph = 0;
};

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
constexpr Tag kCff{'O', 'T', 'T', 'O'};

void set_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The sum of the bytes read as big-endian words, the last one padded with zeros.
std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
  const std::size_t whole = bytes.size() / 4 * 4;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < whole; i += 4) sum += read_u32(bytes, i);
  std::uint32_t last = 0;
  for (std::size_t i = whole; i < bytes.size(); ++i) last |= std::uint32_t{bytes[i]} << (24 - 8 * (i - whole));
  return sum + last;
}

bool is_tag(std::span<const std::uint8_t> b, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), b.begin(), [](char c, std::uint8_t x) { return std::uint8_t(c) == x; });
}

std::optional<std::vector<Table>> read_tables(std::span<const std::uint8_t> program) {
  if (program.size() < 12) return std::nullopt;
  const auto head = program.first(4);
  const bool known = read_u32(program, 0) == kTrueTypeVersion || is_tag(head, "true") || is_tag(head, "typ1") ||
                     is_tag(head, "OTTO");
  if (!known) return std::nullopt;
  const std::uint64_t count = std::uint64_t{program[4]} << 8 | program[5];
  if (12 + 16 * count > program.size()) return std::nullopt;
  std::vector<Table> tables;
  // Tables do not overlap, so together they are never longer than the program: a directory whose
  // tables all cover the whole program would otherwise copy it thousands of times.
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    const std::uint64_t offset = read_u32(program, record + 8);
    const std::uint64_t length = read_u32(program, record + 12);
    total += length;
    if (offset + length > program.size() || total > program.size()) return std::nullopt;
    Table table;
    std::copy_n(program.begin() + record, 4, table.tag.begin());
    table.bytes = program.subspan(offset, length);
    tables.push_back(table);
  }
  return tables;
}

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
  put_u32(t, 12);
  put_u16(t, 12);  // format 12
  put_u16(t, 0);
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

std::size_t padded(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

}  // namespace

std::optional<std::size_t> sfnt_glyph_count(std::span<const std::uint8_t> program) {
  const auto tables = read_tables(program);
  if (!tables) return std::nullopt;
  for (const Table& table : *tables) {
    if (is_tag(table.tag, "maxp") && table.bytes.size() >= 6) return std::size_t{table.bytes[4]} << 8 | table.bytes[5];
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> add_unicode_cmap(std::span<const std::uint8_t> program,
                                                          std::vector<CodePair> pairs, std::string_view family) {
  if (pairs.empty()) return std::nullopt;
  auto read = read_tables(program);
  if (!read) return std::nullopt;
  std::vector<Table> tables;
  for (const Table& table : *read) {
    if (!is_tag(table.tag, "cmap")) tables.push_back(table);
  }
  const std::vector<Group> groups = build_groups(std::move(pairs));
  const std::vector<std::uint8_t> cmap = unicode_cmap_table(groups);
  tables.push_back({{'c', 'm', 'a', 'p'}, cmap});
  // Subset programs often leave out tables that font sanitizers require: the smallest valid ones stand in.
  const auto has = [&](std::string_view tag) {
    return std::any_of(tables.begin(), tables.end(), [&](const Table& t) { return is_tag(t.tag, tag); });
  };
  std::vector<std::uint8_t> os2, name, post;
  if (!has("OS/2")) {
    const auto hhea = std::find_if(tables.begin(), tables.end(), [](const Table& t) { return is_tag(t.tag, "hhea"); });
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
  std::stable_sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });

  const std::size_t n = tables.size();
  const unsigned log2n = std::bit_width(n) - 1;
  const std::uint32_t search_range = 16u << log2n;
  std::vector<std::uint8_t> out;
  // A CFF-flavoured program keeps its tag, so readers still look for its CFF outlines.
  const bool cff = std::equal(kCff.begin(), kCff.end(), program.begin());
  put_u32(out, cff ? read_u32(program, 0) : kTrueTypeVersion);
  put_u16(out, static_cast<std::uint32_t>(n));
  put_u16(out, search_range);
  put_u16(out, log2n);
  put_u16(out, static_cast<std::uint32_t>(16 * n - search_range));
  std::size_t offset = 12 + 16 * n;
  std::optional<std::size_t> head_at;
  for (const Table& table : tables) {
    const bool head = is_tag(table.tag, "head");
    std::uint32_t sum = checksum(table.bytes);
    if (head && table.bytes.size() > 11) sum -= read_u32(table.bytes, 8);
    if (head && table.bytes.size() >= 12) head_at = offset;
    out.insert(out.end(), table.tag.begin(), table.tag.end());
    put_u32(out, sum);
    put_u32(out, static_cast<std::uint32_t>(offset));
    put_u32(out, static_cast<std::uint32_t>(table.bytes.size()));
    offset += padded(table.bytes.size());
  }
  out.reserve(offset);
  for (const Table& table : tables) {
    out.insert(out.end(), table.bytes.begin(), table.bytes.end());
    out.resize(padded(out.size()), 0);
  }
  if (head_at) {
    set_u32(out, *head_at + 8, 0);
    set_u32(out, *head_at + 8, 0xB1B0AFBAu - checksum(out));
  }
  return out;
}

}  // namespace tavro::pdf_reader
