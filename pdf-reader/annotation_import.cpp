/*
 * Turns the annotations on a PDF page into editable records. Each element of /Annots that resolves
 * to a dictionary with a subtype name gets a draft entry with id, colour, border and contents. Ink
 * then goes to ink_strokes, which can give several records. Other subtypes go to read_subtype,
 * which fills mode and points or rejects the element, and then to read_private_kind, which may
 * turn the result into a kind PDF has no subtype for. Coordinates pass through the page frame, so
 * records hold sheet positions rather than PDF ones.
 */
#include "pdf-reader/annotation_import.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/model/pdf_annotation_keys.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/fnv1a.hpp"
#include "core/support/hex_text.hpp"
#include "pdf-reader/annotation_marks.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// The hash of the keys as one text.
std::uint32_t keys_hash(const std::vector<std::string>& keys) {
  // Each key is hashed on from the hash before it, so "/A" then "/B" gives the hash of "/A/B", and
  // an empty list gives the offset basis.
  std::uint32_t hash = kFnv1aOffsetBasis;
  for (const std::string& key : keys) hash = fnv1a_32(bytes_of(key), hash);
  return hash;
}

// Names are compared with their leading slash; a missing value or one that is not a name does not
// match.
bool is_name(const std::optional<PdfObject>& value, std::string_view name) {
  return value && value->name() == name;
}

// The line style a dash array draws: dash and dot by turns, dots (marks far shorter than their gaps,
// drawn by round caps), or dashes.
std::string dash_style(const std::vector<double>& dash) {
  if (dash.size() == 4) return "dashdot";
  // The factor of ten separates dots from dashes: [0 4] and [1 10] are dotted, [3 3] is dashed. An
  // empty or odd-sized array falls through to dashed.
  if (dash.size() == 2 && dash[0] >= 0 && dash[0] * 10 <= dash[1]) return "dotted";
  return "dashed";
}

void read_border(const PdfFile& file, const PdfObject& annot, AnnotationEntry& entry) {
  // /BS wins over /Border: once the dictionary is found, /Border is not consulted, even if /BS has
  // no usable width.
  if (auto style = lookup_dict(file, annot, "/BS")) {
    if (auto width = style->get("/W")) {
      if (auto w = width->number(); w && std::isfinite(*w)) entry.stroke_width = *w * kPageUnitsPerPoint;
    }
    // /D has two roles here: as the value of /S it is the name for a dashed border, as a key of
    // /BS it holds the dash array. Without that array the style is still dashed.
    if (is_name(style->get("/S"), "/D")) {
      const auto dash = style->get("/D");
      entry.stroke_style = dash_style(dash ? read_numbers(file, *dash) : std::vector<double>{});
    }
    return;
  }
  auto border = annot.get("/Border");
  if (!border || border->kind() != ObjectKind::Array || border->array_size() < 3) return;
  // The third element is the width, after the two corner radii. It is in points and is scaled to
  // page units.
  if (auto w = border->element(2).number(); w && std::isfinite(*w)) entry.stroke_width = *w * kPageUnitsPerPoint;
  if (border->array_size() > 3) entry.stroke_style = "dashed";
}

// LE written in place with two elements: whether each end carries an arrow head.
std::optional<std::pair<bool, bool>> line_ends(const PdfObject& annot) {
  auto ends = annot.get("/LE");
  if (!ends || ends->kind() != ObjectKind::Array || ends->array_size() != 2) return std::nullopt;
  auto has_arrow = [](const PdfObject& end) {
    auto name = end.name();
    // Any name but /None counts as an arrow head, whatever its shape; an element that is not a
    // name counts as none. [/None /OpenArrow] gives false, true.
    return name && *name != "/None";
  };
  return std::pair{has_arrow(ends->element(0)), has_arrow(ends->element(1))};
}

// The annotation rectangle as it lies on the sheet: min x, min y, max x, max y in page units. With
// inset, the rectangle's RD differences (left, bottom, right, top) are taken off first when they fit.
std::optional<Rect> sheet_rect(const PdfFile& file, const PdfObject& annot, const PageFrame& frame,
                               bool inset = false) {
  auto rect = annot.get("/Rect");
  if (!rect) return std::nullopt;
  auto r = read_normalized_rect(file, *rect);
  if (!r) return std::nullopt;
  if (inset) {
    const auto rd = annot.get("/RD");
    const std::vector<double> d = rd ? read_numbers(file, *rd) : std::vector<double>{};
    // The differences must be non-negative and leave some width and height; otherwise they are
    // ignored and the whole rectangle is used. A rectangle 0 0 100 50 with RD 5 5 5 5 becomes 5 5
    // 95 45.
    const bool fits = d.size() == 4 && std::all_of(d.begin(), d.end(), [](double v) { return v >= 0; }) &&
                      d[0] + d[2] < (*r)[2] - (*r)[0] && d[1] + d[3] < (*r)[3] - (*r)[1];
    if (fits) *r = Rect{(*r)[0] + d[0], (*r)[1] + d[1], (*r)[2] - d[2], (*r)[3] - d[3]};
  }
  // The frame may flip or turn the axes, so the mapped corners are sorted again to keep minimum
  // before maximum.
  const Point a = frame.map((*r)[0], (*r)[1]), b = frame.map((*r)[2], (*r)[3]);
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A missing key gives an empty list, which the callers' length checks then reject.
std::vector<double> numbers_at(const PdfFile& file, const PdfObject& annot, std::string_view key) {
  auto value = annot.get(key);
  return value ? read_numbers(file, *value) : std::vector<double>{};
}

bool all_finite(const std::vector<AnnotationPoint>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const AnnotationPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Fills mode, points and the subtype's fields; false when the element gives no record.
bool read_subtype(const PdfFile& file, const PdfObject& annot, std::string_view subtype, const PageFrame& frame,
                  const std::optional<std::string>& contents, bool fill_flag, AnnotationEntry& entry) {
  // Fill and cloud are either true or left unset, never false.
  const std::optional<bool> filled = fill_flag ? std::optional<bool>(true) : std::nullopt;
  auto cloud = [&]() -> std::optional<bool> {
    auto effect = lookup_dict(file, annot, "/BE");
    if (effect && is_name(effect->get("/S"), "/C")) return true;
    return std::nullopt;
  };

  if (subtype == "/Line") {
    const std::vector<double> l = numbers_at(file, annot, "/L");
    // Two points need four numbers; numbers after the fourth are ignored.
    if (l.size() < 4) return false;
    entry.points = sheet_points({l[0], l[1], l[2], l[3]}, frame);
    const auto ends = line_ends(annot);
    if (ends && (ends->first || ends->second)) {
      entry.mode = "arrow";
      entry.arrow_start = ends->first;
      entry.arrow_end = ends->second;
    } else {
      entry.mode = "line";
      entry.markup = true;
    }
    entry.note = contents;
  } else if (subtype == "/Circle" || subtype == "/Square" || subtype == "/FreeText") {
    // RD is taken off for circles and squares only; free text keeps the full rectangle.
    const auto r = sheet_rect(file, annot, frame, subtype != "/FreeText");
    if (!r) return false;
    const auto [x0, y0, x1, y1] = *r;
    if (subtype == "/Circle") {
      entry.mode = "ellipse";
      entry.points = {{x0, y0}, {x1, y1}};
      entry.filled = filled;
      entry.note = contents;
    } else if (subtype == "/Square") {
      entry.mode = "polygon";
      // The corners run round the outline, as a polygon needs: a rectangle 10 20 30 40 gives
      // (10,40), (30,40), (30,20), (10,20).
      entry.points = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
      entry.markup = true;
      entry.filled = filled;
      entry.cloud = cloud();
      entry.note = contents;
    } else {
      // A text record without text would show nothing, so the annotation is dropped.
      if (!contents) return false;
      entry.mode = "text";
      entry.points = {{x0, y0}};
      entry.text = contents;
      // Replaces the colour the caller took from /C, when the annotation gives a text colour.
      if (auto color = free_text_color(annot)) entry.color = std::move(color);
    }
  } else if (is_note_mark(subtype)) {
    const auto r = sheet_rect(file, annot, frame);
    if (!r || !read_note_mark(file, annot, subtype, *r, contents, entry)) return false;
  } else if (subtype == "/Polygon" || subtype == "/PolyLine") {
    const std::vector<double> vertices = numbers_at(file, annot, "/Vertices");
    if (vertices.size() < 4) return false;
    entry.points = sheet_points(vertices, frame);
    entry.markup = true;
    entry.note = contents;
    if (subtype == "/Polygon") {
      entry.mode = "polygon";
      entry.filled = filled;
      entry.cloud = cloud();
    } else {
      entry.mode = "polyline";
    }
  } else {
    return false;
  }
  // Last check for all the branches above: a record leaves here with at least one point and no
  // infinite or NaN coordinate.
  return !entry.points.empty() && all_finite(entry.points);
}

// The subtype this application writes for each kind that has none of its own, and the number of its
// own points it keeps beside the geometry (none: the geometry holds them).
struct PrivateKind {
  std::string_view mode;
  std::string_view subtype;
  std::size_t own_points;
};
constexpr PrivateKind kPrivateKinds[] = {
    {"radius", "/Line", 0}, {"angle", "/PolyLine", 0}, {"arc", "/PolyLine", 3},
    {"circle", "/Circle", 2}, {"cloud", "/Polygon", 0},
};

// A record of a kind without a PDF subtype, written by this application, takes that kind back.
void read_private_kind(const PdfFile& file, const PdfObject& annot, std::string_view subtype, const PageFrame& frame,
                       AnnotationEntry& entry) {
  // Each return before the mode is set leaves the entry as read_subtype filled it, so an
  // annotation with unusable private keys is still imported as its plain subtype.
  const auto kind = annot.get("/" + std::string(kPdfAnnotationKindKey));
  const auto kind_name = kind ? kind->name() : std::nullopt;
  if (!kind_name) return;
  for (const PrivateKind& known : kPrivateKinds) {
    // The subtype must match too: the kind "arc" is accepted on a /PolyLine but not on a /Line.
    if (*kind_name != "/" + std::string(known.mode) || subtype != known.subtype) continue;
    if (known.own_points > 0) {
      const std::vector<double> numbers = numbers_at(file, annot, "/" + std::string(kPdfAnnotationPointsKey));
      // Two numbers per point: an arc needs exactly six, a circle four.
      if (numbers.size() != 2 * known.own_points) return;
      std::vector<AnnotationPoint> points = sheet_points(numbers, frame);
      if (!all_finite(points)) return;
      entry.points = std::move(points);
    }
    entry.mode = known.mode;
    // Its measurement comes back in the note, as a line's does.
    entry.markup = true;
    // The mode now tells what the shape is, so the flag read from /BE is cleared.
    entry.cloud = std::nullopt;
    return;
  }
}

}  // namespace

std::vector<AnnotationEntry> read_pdf_annotations(const PdfFile& file, const PdfObject& page, const PageFrame& frame,
                                                  std::size_t max_records) {
  std::vector<AnnotationEntry> entries;
  auto annots = lookup_array(file, page, "/Annots");
  if (!annots) return entries;
  // The limit is tested before an element is read, so a page with too many annotations returns
  // more than max_records records, and an ink annotation can add several past it.
  for (std::size_t i = 0; i < annots->size() && entries.size() <= max_records; ++i) {
    auto annot = lookup_dict(file, (*annots)[i]);
    if (!annot) continue;
    auto subtype = annot->get("/Subtype");
    auto subtype_name = subtype ? subtype->name() : std::nullopt;
    if (!subtype_name) continue;

    AnnotationEntry entry;
    // The index counts skipped elements too, and the hash covers key names but not values.
    // Changing a value keeps the id; adding a key or moving the annotation in the array changes
    // it.
    entry.id = "ann_pdf_" + std::to_string(i) + "_" + hex_number(keys_hash(annot->keys()));
    if (auto c = annot->get("/C")) entry.color = annotation_color_text(read_numbers(file, *c));
    // The presence of an /IC array is what marks a fill; its colour is not read here.
    const bool fill_flag = lookup_array(file, *annot, "/IC").has_value();
    read_border(file, *annot, entry);
    std::optional<std::string> contents;
    if (auto value = annot->get("/Contents")) {
      if (auto bytes = value->string_bytes()) {
        std::string text = decode_pdf_text(*bytes);
        // Empty contents are treated as absent, so an empty free text gives no record.
        if (!text.empty()) contents = std::move(text);
      }
    }
    if (*subtype_name == "/Ink") {
      // The entry already carries id, colour and border for the strokes to start from, so this
      // must come after the steps above.
      for (AnnotationEntry& stroke : ink_strokes(file, *annot, frame, contents, entry)) {
        entries.push_back(std::move(stroke));
      }
    } else if (read_subtype(file, *annot, *subtype_name, frame, contents, fill_flag, entry)) {
      read_private_kind(file, *annot, *subtype_name, frame, entry);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

}  // namespace tavro::pdf_reader
