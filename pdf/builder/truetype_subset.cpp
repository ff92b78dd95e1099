/*
 * Cuts a TrueType program down to chosen glyphs without renumbering them. The glyph offsets are
 * read and checked first; then the requested glyphs are followed through their composites to a set
 * of kept ones. From that set the outlines and their offsets are rebuilt side by side, and the
 * metrics of the rest are cleared. The surviving tables are then put together as a new program. A
 * table that fails a check gives no result, so the caller must be ready for none.
 */
#include "pdf/builder/truetype_subset.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/support/sfnt_tables.hpp"

namespace tavro::pdf {
namespace {

// The tables a PDF reader draws TrueType glyphs with, and those font sanitizers require.
constexpr std::array<std::string_view, 16> kKeptTables = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf",
                                                          "head", "hhea", "hmtx", "loca", "maxp", "name",
                                                          "post", "prep", "vhea", "vmtx"};

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
// The three scale flags tell how many bytes of transform follow a component's arguments: 2, 4 or
// 8.
constexpr std::uint16_t kHasScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHasXYScale = 0x0040;
constexpr std::uint16_t kHasTwoByTwo = 0x0080;

// The pointer leads into tables, which must stay unchanged while it is used; null when there is no
// such table.
const SfntTable* find_table(const std::vector<SfntTable>& tables, std::string_view tag) {
  const auto found = std::find_if(tables.begin(), tables.end(), [&](const SfntTable& t) { return t.is(tag); });
  return found == tables.end() ? nullptr : &*found;
}

// The glyphs a composite glyph's outline is made of; none for a simple glyph.
std::vector<std::uint16_t> components(std::span<const std::uint8_t> glyph) {
  std::vector<std::uint16_t> parts;
  // A glyph starts with a 10-byte header whose first field is the contour count, negative for a
  // composite. An empty glyph is shorter than the header and has no parts.
  if (glyph.size() < 10 || static_cast<std::int16_t>(sfnt_u16(glyph, 0)) >= 0) return parts;
  std::size_t at = 10;
  while (at + 4 <= glyph.size()) {
    const std::uint16_t flags = sfnt_u16(glyph, at);
    parts.push_back(sfnt_u16(glyph, at + 2));
    // Steps over flags and glyph index, then the arguments, then the transform. Flags 0x0029 (word
    // arguments, one scale, more to come) take 4 + 4 + 2 bytes, so a component at 10 is followed
    // by one at 20. Data cut short ends the loop at its bounds check.
    at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
    at += (flags & kHasScale) ? 2 : (flags & kHasXYScale) ? 4 : (flags & kHasTwoByTwo) ? 8 : 0;
    if (!(flags & kMoreComponents)) break;
  }
  return parts;
}

// The horizontal metrics with those of the glyphs not kept set to 0, so that they compress to next to
// nothing; as they are when hhea does not say how they are laid out.
std::vector<std::uint8_t> kept_metrics(std::span<const std::uint8_t> hmtx, const SfntTable* hhea,
                                       const std::vector<bool>& kept) {
  std::vector<std::uint8_t> metrics(hmtx.begin(), hmtx.end());
  if (!hhea || hhea->bytes.size() < 36) return metrics;
  // The table holds 4-byte entries of advance and side bearing for the first glyphs, then 2-byte
  // side bearings alone for the rest. With 3 advances and 5 glyphs, glyph 2 is at byte 8 and glyph
  // 4 at byte 14.
  const std::size_t advances = std::min<std::size_t>(sfnt_u16(hhea->bytes, 34), kept.size());
  if (metrics.size() < 4 * advances + 2 * (kept.size() - advances)) return metrics;
  for (std::size_t g = 0; g < kept.size(); ++g) {
    if (kept[g]) continue;
    if (g < advances) {
      // The last full metric's advance is also that of every glyph after it.
      const bool shared = g + 1 == advances && advances < kept.size();
      // In that example glyph 2 holds the shared advance, so only its bearing, bytes 10 and 11, is
      // cleared.
      std::fill_n(metrics.begin() + 4 * g + (shared ? 2 : 0), shared ? 2 : 4, 0);
    } else {
      std::fill_n(metrics.begin() + 4 * advances + 2 * (g - advances), 2, 0);
    }
  }
  return metrics;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> subset_truetype(std::span<const std::uint8_t> program,
                                                         std::span<const std::uint16_t> glyphs) {
  const auto tables = read_sfnt_tables(program);
  if (!tables || sfnt_u32(program, 0) != kSfntTrueTypeVersion) return std::nullopt;
  const SfntTable *head = find_table(*tables, "head"), *maxp = find_table(*tables, "maxp"),
                  *loca = find_table(*tables, "loca"), *glyf = find_table(*tables, "glyf");
  if (!head || !maxp || !loca || !glyf || head->bytes.size() < 54 || maxp->bytes.size() < 6) return std::nullopt;
  const std::uint16_t format = sfnt_u16(head->bytes, 50);
  if (format > 1) return std::nullopt;
  const bool long_offsets = format == 1;
  const std::size_t count = sfnt_u16(maxp->bytes, 4);
  // There is one offset more than there are glyphs, because a glyph ends where the next one
  // starts.
  if (loca->bytes.size() < (count + 1) * (long_offsets ? 4 : 2)) return std::nullopt;
  std::vector<std::uint32_t> offsets(count + 1);
  for (std::size_t g = 0; g <= count; ++g) {
    offsets[g] = long_offsets ? sfnt_u32(loca->bytes, 4 * g) : 2u * sfnt_u16(loca->bytes, 2 * g);
    // Offsets that rise and stay inside glyf are what keep the slices taken by outline in range.
    if (offsets[g] > glyf->bytes.size() || (g > 0 && offsets[g] < offsets[g - 1])) return std::nullopt;
  }
  const auto outline = [&](std::size_t g) { return glyf->bytes.subspan(offsets[g], offsets[g + 1] - offsets[g]); };

  std::vector<bool> kept(count, false);
  std::vector<std::uint16_t> waiting(glyphs.begin(), glyphs.end());
  waiting.push_back(0);
  // A glyph is marked before its components are queued, so composites that refer to each other in
  // a circle still end. Indices past the glyph count are dropped.
  while (!waiting.empty()) {
    const std::uint16_t g = waiting.back();
    waiting.pop_back();
    if (g >= count || kept[g]) continue;
    kept[g] = true;
    for (const std::uint16_t part : components(outline(g))) waiting.push_back(part);
  }

  // Short offsets count words, so glyphs stay two-byte aligned; long ones are kept four-byte aligned.
  const std::size_t alignment = long_offsets ? 4 : 2;
  std::vector<std::uint8_t> new_glyf, new_loca;
  // A dropped glyph gets the same offset as the glyph after it, which makes it empty. The extra
  // round at count writes the end of the last glyph. With short offsets, a 13-byte glyph 0 is
  // padded to 14 and glyph 1 starts at word 7.
  for (std::size_t g = 0; g <= count; ++g) {
    if (long_offsets) {
      put_sfnt_u32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
    } else {
      put_sfnt_u16(new_loca, static_cast<std::uint32_t>(new_glyf.size() / 2));
    }
    if (g == count || !kept[g]) continue;
    const auto bytes = outline(g);
    new_glyf.insert(new_glyf.end(), bytes.begin(), bytes.end());
    new_glyf.resize((new_glyf.size() + alignment - 1) / alignment * alignment, 0);
  }
  // Short offsets reach 0xFFFF words; beyond that the entries just written do not fit, so the
  // result is given up.
  if (!long_offsets && new_glyf.size() / 2 > 0xFFFF) return std::nullopt;

  const SfntTable* hmtx = find_table(*tables, "hmtx");
  const std::vector<std::uint8_t> new_hmtx = hmtx ? kept_metrics(hmtx->bytes, find_table(*tables, "hhea"), kept)
                                                  : std::vector<std::uint8_t>{};

  std::vector<SfntTable> subset;
  for (const SfntTable& table : *tables) {
    if (std::none_of(kKeptTables.begin(), kKeptTables.end(), [&](std::string_view tag) { return table.is(tag); }))
      continue;
    subset.push_back(table);
    // The table entries view bytes instead of owning them, so the new vectors must live until
    // write_sfnt has run.
    if (table.is("glyf")) subset.back().bytes = new_glyf;
    if (table.is("loca")) subset.back().bytes = new_loca;
    if (table.is("hmtx")) subset.back().bytes = new_hmtx;
  }
  return write_sfnt(kSfntTrueTypeVersion, std::move(subset));
}

}  // namespace tavro::pdf
