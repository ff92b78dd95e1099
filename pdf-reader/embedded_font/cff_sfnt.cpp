#include "pdf-reader/embedded_font/cff_sfnt.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf-reader/embedded_font/big_endian.hpp"
#include "pdf-reader/embedded_font/cff_fd_select.hpp"

namespace tavro::pdf_reader {
namespace {

// The em of a CFF program whose top dictionary keeps the default font matrix (0.001), as PDF fonts do.
constexpr std::uint32_t kUnitsPerEm = 1000;

using Bytes = std::span<const std::uint8_t>;

std::uint32_t read_offset(Bytes b, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v = v << 8 | b[at + i];
  return v;
}

// One INDEX: where its items lie, and where the next structure starts.
struct Index {
  std::vector<std::pair<std::size_t, std::size_t>> items;  // offset, length
  std::size_t end = 0;
};

std::optional<Index> read_index(Bytes b, std::size_t at) {
  if (at + 2 > b.size()) return std::nullopt;
  Index index;
  const std::size_t count = std::size_t{b[at]} << 8 | b[at + 1];
  if (count == 0) {
    index.end = at + 2;
    return index;
  }
  if (at + 3 > b.size()) return std::nullopt;
  const std::size_t size = b[at + 2];
  const std::size_t offsets = at + 3;
  if (size < 1 || size > 4 || offsets + (count + 1) * size > b.size()) return std::nullopt;
  const std::size_t data = offsets + (count + 1) * size - 1;  // offsets count from 1
  std::size_t previous = read_offset(b, offsets, size);
  if (previous != 1) return std::nullopt;
  for (std::size_t i = 1; i <= count; ++i) {
    const std::size_t next = read_offset(b, offsets + i * size, size);
    if (next < previous || data + next > b.size()) return std::nullopt;
    index.items.emplace_back(data + previous, next - previous);
    previous = next;
  }
  index.end = data + previous;
  return index;
}

// The operands of the top dictionary's operators it needs: CharStrings, charset, FontBBox, FDArray and
// FDSelect, and whether ROS makes it CID-keyed.
struct TopDict {
  std::optional<std::size_t> char_strings;
  std::optional<std::size_t> fd_array, fd_select;
  std::size_t charset = 0;
  std::array<double, 4> bbox{0, 0, 0, 0};
  bool cid_keyed = false;
};

std::optional<TopDict> read_top_dict(Bytes dict) {
  TopDict top;
  std::vector<double> operands;
  for (std::size_t i = 0; i < dict.size();) {
    const std::uint8_t b0 = dict[i];
    const auto need = [&](std::size_t n) { return i + n <= dict.size(); };
    if (b0 >= 32 && b0 <= 246) {
      operands.push_back(b0 - 139.0), i += 1;
    } else if (b0 >= 247 && b0 <= 254) {
      if (!need(2)) return std::nullopt;
      const double v = (b0 - (b0 <= 250 ? 247 : 251)) * 256.0 + dict[i + 1] + 108;
      operands.push_back(b0 <= 250 ? v : -v), i += 2;
    } else if (b0 == 28) {
      if (!need(3)) return std::nullopt;
      operands.push_back(static_cast<std::int16_t>(dict[i + 1] << 8 | dict[i + 2])), i += 3;
    } else if (b0 == 29) {
      if (!need(5)) return std::nullopt;
      operands.push_back(static_cast<std::int32_t>(read_u32(dict, i + 1))), i += 5;
    } else if (b0 == 30) {
      // A real number: nibbles up to the end nibble 0xf; its value is not needed here.
      for (++i; i < dict.size() && (dict[i] & 0x0F) != 0x0F && (dict[i] & 0xF0) != 0xF0;) ++i;
      if (i == dict.size()) return std::nullopt;
      operands.push_back(0), ++i;
    } else {
      int op = b0;
      if (b0 == 12) {
        if (!need(2)) return std::nullopt;
        op = 1200 + dict[i + 1], ++i;
      }
      ++i;
      if (op == 17 && !operands.empty() && operands.back() >= 0) top.char_strings = std::size_t(operands.back());
      if (op == 15 && !operands.empty() && operands.back() >= 0) top.charset = std::size_t(operands.back());
      if (op == 5 && operands.size() >= 4) std::copy(operands.end() - 4, operands.end(), top.bbox.begin());
      if (op == 1230) top.cid_keyed = true;
      if (op == 1236 && !operands.empty() && operands.back() >= 0) top.fd_array = std::size_t(operands.back());
      if (op == 1237 && !operands.empty() && operands.back() >= 0) top.fd_select = std::size_t(operands.back());
      operands.clear();
    }
  }
  return top;
}

// The CID of each glyph of a CID-keyed program from its charset (formats 0, 1 and 2).
std::optional<std::vector<std::uint16_t>> charset_cids(Bytes b, std::size_t at, std::size_t glyphs) {
  std::vector<std::uint16_t> cids{0};
  if (at >= b.size()) return std::nullopt;
  const std::uint8_t format = b[at++];
  const auto u16 = [&](std::size_t p) { return static_cast<std::uint16_t>(b[p] << 8 | b[p + 1]); };
  while (cids.size() < glyphs) {
    if (format == 0) {
      if (at + 2 > b.size()) return std::nullopt;
      cids.push_back(u16(at)), at += 2;
    } else if (format == 1 || format == 2) {
      const std::size_t record = format == 1 ? 3 : 4;
      if (at + record > b.size()) return std::nullopt;
      const std::uint32_t first = u16(at), left = format == 1 ? b[at + 2] : u16(at + 2);
      for (std::uint32_t k = 0; k <= left && cids.size() < glyphs; ++k) {
        cids.push_back(static_cast<std::uint16_t>(std::min<std::uint32_t>(first + k, 0xFFFF)));
      }
      at += record;
    } else {
      return std::nullopt;
    }
  }
  return cids;
}

std::int16_t clamped16(double v) { return static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0)); }

std::vector<std::uint8_t> head_table(const std::array<std::int16_t, 4>& box) {
  std::vector<std::uint8_t> t;
  put_u32(t, 0x00010000);  // version
  put_u32(t, 0x00010000);  // font revision
  put_u32(t, 0);           // checksum adjustment, set when the file is written
  put_u32(t, 0x5F0F3CF5);  // magic
  put_u16(t, 0x000B);      // baseline and left side bearing at 0, integer scaling
  put_u16(t, kUnitsPerEm);
  for (int i = 0; i < 4; ++i) put_u32(t, 0);  // created, modified
  for (const std::int16_t v : box) put_u16(t, static_cast<std::uint16_t>(v));
  put_u16(t, 0);  // mac style
  put_u16(t, 8);  // smallest readable size in pixels
  put_u16(t, 2);  // direction hint
  put_u16(t, 0);  // short loca offsets (no loca)
  put_u16(t, 0);  // glyph data format
  return t;
}

std::vector<std::uint8_t> hhea_table(const std::array<std::int16_t, 4>& box, std::uint16_t widest,
                                     std::uint16_t glyphs) {
  std::vector<std::uint8_t> t;
  put_u32(t, 0x00010000);
  put_u16(t, static_cast<std::uint16_t>(box[3]));  // ascender
  put_u16(t, static_cast<std::uint16_t>(box[1]));  // descender
  put_u16(t, 0);                                   // line gap
  put_u16(t, widest);
  put_u16(t, static_cast<std::uint16_t>(box[0]));  // least left side bearing
  put_u16(t, 0);                                   // least right side bearing
  put_u16(t, static_cast<std::uint16_t>(box[2]));  // greatest extent
  put_u16(t, 1);                                   // upright caret
  put_u16(t, 0);
  put_u16(t, 0);
  for (int i = 0; i < 5; ++i) put_u16(t, 0);  // reserved, metric data format
  put_u16(t, glyphs);                          // one advance per glyph
  return t;
}

// An OpenType file of the given tables, already in tag order; checksums are set when the cmap is added.
std::vector<std::uint8_t> sfnt(const std::vector<std::pair<const char*, Bytes>>& tables) {
  std::vector<std::uint8_t> out{'O', 'T', 'T', 'O'};
  const std::uint32_t n = static_cast<std::uint32_t>(tables.size());
  put_u16(out, n);
  put_u16(out, 64);  // search range, selector and shift for 5 tables
  put_u16(out, 2);
  put_u16(out, 16 * n - 64);
  std::size_t offset = 12 + 16 * n;
  for (const auto& [tag, bytes] : tables) {
    out.insert(out.end(), tag, tag + 4);
    put_u32(out, 0);
    put_u32(out, static_cast<std::uint32_t>(offset));
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    offset += (bytes.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, bytes] : tables) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  return out;
}

}  // namespace

std::optional<CffSfnt> wrap_cff_program(Bytes cff, const std::unordered_map<std::uint32_t, double>& widths,
                                        double default_width) {
  if (cff.size() < 4 || cff[0] != 1 || cff[2] < 4) return std::nullopt;
  const auto names = read_index(cff, cff[2]);
  if (!names) return std::nullopt;
  const auto tops = read_index(cff, names->end);
  if (!tops || tops->items.empty()) return std::nullopt;
  const auto top = read_top_dict(cff.subspan(tops->items[0].first, tops->items[0].second));
  if (!top || !top->char_strings) return std::nullopt;
  const auto char_strings = read_index(cff, *top->char_strings);
  if (!char_strings || char_strings->items.empty()) return std::nullopt;
  const std::size_t glyphs = char_strings->items.size();

  CffSfnt out;
  std::vector<std::uint8_t> program(cff.begin(), cff.end());
  if (top->cid_keyed && top->charset > 2) {
    auto cids = charset_cids(cff, top->charset, glyphs);
    if (!cids) return std::nullopt;
    out.glyph_cids = std::move(*cids);
    const auto font_dicts = top->fd_array ? read_index(cff, *top->fd_array) : std::nullopt;
    if (font_dicts && top->fd_select) repair_fd_select(program, *top->fd_select, glyphs, font_dicts->items.size());
  } else {
    for (std::size_t g = 0; g < glyphs; ++g) out.glyph_cids.push_back(static_cast<std::uint16_t>(g));
  }

  std::vector<std::uint8_t> hmtx;
  std::uint16_t widest = 0;
  for (const std::uint16_t cid : out.glyph_cids) {
    const auto width = widths.find(cid);
    const double advance = width != widths.end() ? width->second : default_width;
    const auto units = static_cast<std::uint16_t>(std::clamp(std::round(advance), 0.0, 65535.0));
    widest = std::max(widest, units);
    put_u16(hmtx, units);
    put_u16(hmtx, 0);
  }
  const std::array<std::int16_t, 4> box{clamped16(top->bbox[0]), clamped16(top->bbox[1]), clamped16(top->bbox[2]),
                                        clamped16(top->bbox[3])};
  std::vector<std::uint8_t> maxp;
  put_u32(maxp, 0x00005000);  // version 0.5: glyph count only, for CFF outlines
  put_u16(maxp, static_cast<std::uint16_t>(glyphs));
  const auto head = head_table(box);
  const auto hhea = hhea_table(box, widest, static_cast<std::uint16_t>(glyphs));
  out.program = sfnt({{"CFF ", program}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"maxp", maxp}});
  return out;
}

}  // namespace tavro::pdf_reader
