/*
 * Fills editable records from PDF annotations: the text of a note mark, the strokes of an ink
 * drawing, and colours as text. The caller passes an entry that already holds the shared values;
 * read_note_mark completes it in place, while ink_strokes copies it for each usable path and maps
 * the points through sheet_points. free_text_color hands the numbers it finds to
 * annotation_color_text. Nothing is kept between calls, and unusable input gives false, an empty
 * list or no value.
 */
#include "pdf-reader/annotation_marks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/support/hex_text.hpp"
#include "pdf-reader/content_stream/content_parser.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// The name of a name object without its slash.
std::optional<std::string> plain_name(const std::optional<PdfObject>& value) {
  auto name = value ? value->name() : std::nullopt;
  // A lone slash is no name, so two characters are needed before the first is cut off.
  if (!name || name->size() < 2) return std::nullopt;
  return name->substr(1);
}

std::optional<std::string> text_at(const PdfObject& dict, std::string_view key) {
  auto value = dict.get(key);
  auto bytes = value ? value->string_bytes() : std::nullopt;
  if (!bytes) return std::nullopt;
  std::string text = decode_pdf_text(*bytes);
  // Text that decodes to nothing counts as missing, so an empty UF still lets F be tried.
  if (text.empty()) return std::nullopt;
  return text;
}

// The attached file's name: its file specification's UF, else F; a plain string as it is.
std::optional<std::string> attached_file_name(const PdfFile& file, const PdfObject& annot) {
  if (auto spec = lookup_dict(file, annot, "/FS")) {
    if (auto name = text_at(*spec, "/UF")) return name;
    return text_at(*spec, "/F");
  }
  return text_at(annot, "/FS");
}

}  // namespace

bool is_note_mark(std::string_view subtype) {
  return subtype == "/Stamp" || subtype == "/Text" || subtype == "/FileAttachment";
}

bool read_note_mark(const PdfFile& file, const PdfObject& annot, std::string_view subtype, const Rect& sheet_rect,
                    const std::optional<std::string>& contents, AnnotationEntry& entry) {
  std::optional<std::string> text = contents;
  // A stamp without contents shows its name; the standard stamp is Draft.
  if (!text && subtype == "/Stamp") text = plain_name(annot.get("/Name")).value_or("Draft");
  if (!text && subtype == "/FileAttachment") text = attached_file_name(file, annot);
  // Up to here entry is untouched; the finite check at the end fails only after it was filled, so
  // on false the caller must not use entry.
  if (!text) return false;
  entry.mode = "text";
  entry.points = {{sheet_rect[0], sheet_rect[1]}};
  entry.text = std::move(text);
  // A note's or attachment's C colours its icon, often a pale yellow: the text keeps the default.
  if (subtype != "/Stamp") entry.color.reset();
  return std::isfinite(sheet_rect[0]) && std::isfinite(sheet_rect[1]);
}

std::vector<AnnotationPoint> sheet_points(const std::vector<double>& numbers, const PageFrame& frame) {
  std::vector<AnnotationPoint> points;
  // Comparing i + 1 with the size, rather than i with size - 1, keeps an empty list from wrapping
  // around. Five numbers give two points.
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
    const Point p = frame.map(numbers[i], numbers[i + 1]);
    points.push_back({p.x, p.y});
  }
  return points;
}

std::vector<AnnotationEntry> ink_strokes(const PdfFile& file, const PdfObject& annot, const PageFrame& frame,
                                         const std::optional<std::string>& contents, const AnnotationEntry& entry) {
  std::vector<AnnotationEntry> strokes;
  auto paths = lookup_array(file, annot, "/InkList");
  if (!paths) return strokes;
  for (const PdfObject& path : *paths) {
    const std::vector<double> numbers = read_numbers(file, path);
    // Fewer than four numbers make fewer than two points, which draw no line.
    if (numbers.size() < 4) continue;
    AnnotationEntry stroke = entry;
    stroke.mode = "polyline";
    stroke.points = sheet_points(numbers, frame);
    stroke.markup = true;
    stroke.note = contents;
    const bool finite = std::all_of(stroke.points.begin(), stroke.points.end(),
                                    [](const AnnotationPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    if (!finite) continue;
    // The suffix counts strokes kept so far, not places in InkList: with the second of three paths
    // dropped, the third gets _s1.
    if (!strokes.empty()) stroke.id += "_s" + std::to_string(strokes.size());
    strokes.push_back(std::move(stroke));
  }
  return strokes;
}

std::optional<std::string> free_text_color(const PdfObject& annot) {
  auto appearance = annot.get("/DA");
  auto bytes = appearance ? appearance->string_bytes() : std::nullopt;
  if (!bytes) return std::nullopt;
  std::optional<std::string> color;
  const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  // DA is written in content stream syntax, so the content parser reads it. The callback returns
  // true to go on, so that a later colour operator replaces an earlier one.
  parse_content(content, [&](const ContentOperation& operation) {
    const std::size_t needed = operation.op == "g" ? 1 : operation.op == "rg" ? 3 : operation.op == "k" ? 4 : 0;
    if (needed == 0 || operation.operands.size() < needed) return true;
    std::vector<double> components;
    // Operands count from the end, so surplus ones in front are ignored: 9 1 0 0 rg gives 1 0 0,
    // red.
    for (std::size_t i = operation.operands.size() - needed; i < operation.operands.size(); ++i) {
      components.push_back(operation.operands[i].value());
    }
    color = annotation_color_text(components);
    return true;
  });
  return color;
}

std::optional<std::string> annotation_color_text(const std::vector<double>& c) {
  double r, g, b;
  if (c.size() == 1) {
    r = g = b = c[0];
  } else if (c.size() == 3) {
    r = c[0], g = c[1], b = c[2];
  } else if (c.size() == 4) {
    // Black scales down what each ink leaves: 0 1 1 0 gives r = 1, g = 0, b = 0, so #ff0000.
    r = (1 - c[0]) * (1 - c[3]), g = (1 - c[1]) * (1 - c[3]), b = (1 - c[2]) * (1 - c[3]);
  } else {
    return std::nullopt;
  }
  std::string text = "#";
  for (const double v : {r, g, b}) {
    // std::clamp lets NaN through, and casting that to unsigned is undefined, so NaN becomes 0
    // first. A value of 0.5 gives 127.5, rounded to 128, written as 80.
    const double clamped = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    const unsigned level = static_cast<unsigned>(std::round(clamped * 255));
    append_hex_byte(text, static_cast<std::uint8_t>(level), HexCase::Lower);
  }
  return text;
}
}  // namespace tavro::pdf_reader
