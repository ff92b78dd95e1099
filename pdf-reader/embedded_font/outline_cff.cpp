#include "pdf-reader/embedded_font/outline_cff.hpp"

#include <cmath>
#include <string>

#include "pdf-reader/embedded_font/big_endian.hpp"
#include "pdf-reader/embedded_font/free_type_program.hpp"

namespace tavro::pdf_reader {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A CFF INDEX counts its items in 16 bits; the charstrings of all glyphs are bounded far above real fonts.
constexpr std::size_t kMaxGlyphs = 0xFFFF;
constexpr std::size_t kMaxCharStringBytes = 32u << 20;
// Font sanitizers take font names of up to 127 characters.
constexpr std::size_t kMaxFontName = 63;
// Standard strings take SIDs 0 to 390; glyph names follow.
constexpr std::uint32_t kFirstCustomSid = 391;

enum Op : std::uint8_t { kRlineto = 5, kRrcurveto = 8, kEndchar = 14, kRmoveto = 21 };

bool put_number(Bytes& out, long v) {
  if (v >= -107 && v <= 107) {
    out.push_back(static_cast<std::uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    out.push_back(static_cast<std::uint8_t>(((v - 108) >> 8) + 247));
    out.push_back(static_cast<std::uint8_t>((v - 108) & 0xFF));
  } else if (v >= -1131 && v <= -108) {
    out.push_back(static_cast<std::uint8_t>(((-v - 108) >> 8) + 251));
    out.push_back(static_cast<std::uint8_t>((-v - 108) & 0xFF));
  } else if (v >= -32768 && v <= 32767) {
    out.push_back(28);
    put_u16(out, static_cast<std::uint16_t>(v));
  } else {
    return false;
  }
  return true;
}

// A point of an outline in font units; a quadratic curve's control points fall between whole units.
struct OutlinePoint {
  double x = 0, y = 0;
};

OutlinePoint point_of(const FT_Vector& v) { return {static_cast<double>(v.x), static_cast<double>(v.y)}; }
OutlinePoint between(const OutlinePoint& a, const OutlinePoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Writes one glyph: moves, lines and curves between points rounded to whole units, each relative to the
// one before; the last line of a contour back to its start is left to the implicit close. A quadratic
// (TrueType) curve is written as the cubic curve that draws it.
class CharStringWriter {
 public:
  CharStringWriter(double x_scale, double y_scale) : x_scale_(x_scale), y_scale_(y_scale) {}

  bool glyph(const FT_Outline& outline, FT_Pos advance) {
    if (!put_number(out_, std::lround(advance * x_scale_))) return false;
    int start = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
      const int end = outline.contours[c];
      if (end < start || end >= outline.n_points) return false;
      if (!(has_conic(outline, start, end) ? quadratic_contour(outline, start, end) : contour(outline, start, end)))
        return false;
      start = end + 1;
    }
    out_.push_back(kEndchar);
    return true;
  }
  const Bytes& bytes() const { return out_; }

 private:
  static bool has_conic(const FT_Outline& outline, int start, int end) {
    for (int i = start; i <= end; ++i)
      if (FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_CONIC) return true;
    return false;
  }

  bool contour(const FT_Outline& outline, int start, int end) {
    const auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i]); };
    if (tag(start) != FT_CURVE_TAG_ON) return false;
    if (!op(kRmoveto, {point_of(outline.points[start])})) return false;
    for (int i = start + 1; i <= end;) {
      if (tag(i) == FT_CURVE_TAG_ON) {
        if (!op(kRlineto, {point_of(outline.points[i])})) return false;
        ++i;
        continue;
      }
      if (i + 1 > end || tag(i) != FT_CURVE_TAG_CUBIC || tag(i + 1) != FT_CURVE_TAG_CUBIC) return false;
      const int to = i + 2 <= end ? i + 2 : start;
      if (tag(to) != FT_CURVE_TAG_ON) return false;
      if (!op(kRrcurveto, {point_of(outline.points[i]), point_of(outline.points[i + 1]), point_of(outline.points[to])}))
        return false;
      i += 3;
    }
    return true;
  }

  // A contour of lines and quadratic curves: two control points in a row have the point halfway
  // between them on the outline, and a contour may start on a control point.
  bool quadratic_contour(const FT_Outline& outline, int start, int end) {
    const auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i]); };
    const auto at = [&](int i) { return point_of(outline.points[i]); };
    for (int i = start; i <= end; ++i)
      if (tag(i) == FT_CURVE_TAG_CUBIC) return false;
    int first = start;  // the first point after the contour's start
    OutlinePoint origin;
    if (tag(start) == FT_CURVE_TAG_ON) {
      origin = at(start), first = start + 1;
    } else if (tag(end) == FT_CURVE_TAG_ON) {
      origin = at(end), --end;
    } else {
      origin = between(at(end), at(start));
    }
    if (!op(kRmoveto, {origin})) return false;
    OutlinePoint current = origin, control;
    bool controlled = false;  // control is the curve's pending control point
    const auto curve_to = [&](const OutlinePoint& q, const OutlinePoint& to) {
      const OutlinePoint c1{current.x + 2 * (q.x - current.x) / 3, current.y + 2 * (q.y - current.y) / 3};
      const OutlinePoint c2{to.x + 2 * (q.x - to.x) / 3, to.y + 2 * (q.y - to.y) / 3};
      current = to;
      return op(kRrcurveto, {c1, c2, to});
    };
    for (int i = first; i <= end; ++i) {
      const OutlinePoint p = at(i);
      if (tag(i) == FT_CURVE_TAG_ON) {
        if (controlled ? !curve_to(control, p) : !op(kRlineto, {p})) return false;
        current = p;
        controlled = false;
      } else {
        if (controlled && !curve_to(control, between(control, p))) return false;
        control = p;
        controlled = true;
      }
    }
    return !controlled || curve_to(control, origin);
  }

  bool op(Op code, std::initializer_list<OutlinePoint> points) {
    for (const OutlinePoint& p : points) {
      const long x = std::lround(p.x * x_scale_), y = std::lround(p.y * y_scale_);
      if (!put_number(out_, x - x_) || !put_number(out_, y - y_)) return false;
      x_ = x, y_ = y;
    }
    out_.push_back(code);
    return true;
  }

  double x_scale_, y_scale_;
  long x_ = 0, y_ = 0;
  Bytes out_;
};

Bytes index(const std::vector<Bytes>& items) {
  Bytes out;
  put_u16(out, static_cast<std::uint32_t>(items.size()));
  if (items.empty()) return out;
  std::size_t total = 1;
  for (const Bytes& item : items) total += item.size();
  const std::uint8_t size = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
  out.push_back(size);
  const auto put_offset = [&](std::size_t offset) {
    for (int byte = size - 1; byte >= 0; --byte) out.push_back(static_cast<std::uint8_t>(offset >> (8 * byte)));
  };
  std::size_t offset = 1;
  put_offset(offset);
  for (const Bytes& item : items) put_offset(offset += item.size());
  for (const Bytes& item : items) out.insert(out.end(), item.begin(), item.end());
  return out;
}

// A dictionary operand in the five-byte form, whose size does not depend on the value.
void put_dict_int(Bytes& out, long v) {
  out.push_back(29);
  put_u32(out, static_cast<std::uint32_t>(v));
}

}  // namespace

std::optional<Bytes> outlines_to_cff(FT_Face face, std::span<const FT_UInt> glyphs, std::string_view font_name,
                                     std::span<const double> advances) {
  if (glyphs.empty() || glyphs.size() > kMaxGlyphs || face->units_per_EM == 0) return std::nullopt;
  if (!advances.empty() && advances.size() != glyphs.size()) return std::nullopt;
  const double scale = 1000.0 / face->units_per_EM;
  std::vector<Bytes> char_strings, names;
  Bytes charset{0};  // format 0: the SID of each glyph after .notdef
  std::size_t total = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const FT_UInt g = glyphs[i];
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
    // Stretched across to the advance wanted, when one is given and both are wider than nothing.
    const double own = slot->metrics.horiAdvance * scale;
    const double x_scale = !advances.empty() && own > 0 && advances[i] > 0 ? scale * advances[i] / own : scale;
    CharStringWriter writer(x_scale, scale);
    if (!writer.glyph(slot->outline, slot->metrics.horiAdvance)) return std::nullopt;
    total += writer.bytes().size();
    if (total > kMaxCharStringBytes) return std::nullopt;
    char_strings.push_back(writer.bytes());
    if (i == 0) continue;
    std::string name = glyph_name(face, g);
    if (name.empty()) name = "g" + std::to_string(g);
    names.emplace_back(name.begin(), name.end());
    put_u16(charset, static_cast<std::uint32_t>(kFirstCustomSid + i - 1));
  }

  const Bytes header{1, 0, 4, 4};
  const std::string_view short_name = font_name.substr(0, kMaxFontName);
  const Bytes name_index = index({Bytes(short_name.begin(), short_name.end())});
  const Bytes strings = index(names);
  const Bytes global_subrs = index({});
  const Bytes char_string_index = index(char_strings);
  const Bytes private_dict{139, 20, 139, 21};  // default and nominal widths 0
  const auto top_dict = [&](std::size_t at_charset, std::size_t at_char_strings, std::size_t at_private) {
    Bytes top;
    put_dict_int(top, static_cast<long>(at_charset));
    top.push_back(15);
    put_dict_int(top, static_cast<long>(at_char_strings));
    top.push_back(17);
    put_dict_int(top, static_cast<long>(private_dict.size()));
    put_dict_int(top, static_cast<long>(at_private));
    top.push_back(18);
    for (const FT_Pos v : {face->bbox.xMin, face->bbox.yMin, face->bbox.xMax, face->bbox.yMax}) {
      put_dict_int(top, std::lround(v * scale));
    }
    top.push_back(5);
    return top;
  };
  const std::size_t at_charset =
      header.size() + name_index.size() + index({top_dict(0, 0, 0)}).size() + strings.size() + global_subrs.size();
  const std::size_t at_char_strings = at_charset + charset.size();
  const std::size_t at_private = at_char_strings + char_string_index.size();

  const Bytes top_index = index({top_dict(at_charset, at_char_strings, at_private)});
  Bytes cff;
  for (const Bytes* part : std::initializer_list<const Bytes*>{
           &header, &name_index, &top_index, &strings, &global_subrs, &charset, &char_string_index, &private_dict}) {
    cff.insert(cff.end(), part->begin(), part->end());
  }
  return cff;
}

}  // namespace tavro::pdf_reader
