/*
 * Plain value records for annotations on a sheet, which the JSON reader and writer fill and store.
 * The optional members tell a setting that was not given from one given as empty, zero or false.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavro {

// A position on the sheet in page units.
struct AnnotationPoint {
  double x = 0, y = 0;
  // Compares exactly, so a point with a NaN coordinate is not equal even to itself.
  bool operator==(const AnnotationPoint&) const = default;
};

// One user annotation kept with a document; stored and passed without interpretation.
struct AnnotationEntry {
  std::string id;
  std::string mode;
  std::size_t page_index = 0;
  std::vector<AnnotationPoint> points;
  double measurement = 0;
  std::string label;
  // Empty and absent differ: an empty list is written as [], an absent one leaves its key out.
  std::optional<std::vector<std::string>> segment_labels;
  std::optional<std::string> perimeter_label;
  std::optional<std::string> color;
  std::optional<std::string> name;
  std::optional<std::string> note;
  std::optional<std::string> text;
  std::optional<bool> filled;
  std::optional<std::string> stroke_style;
  std::optional<double> stroke_width;
  std::optional<bool> double_arrow;
  std::optional<bool> arrow_start;
  std::optional<bool> arrow_end;
  std::optional<bool> markup;
  std::optional<bool> hide_segments;
  std::optional<bool> diameter;
  std::optional<bool> closed;
  std::optional<bool> cloud;
  std::optional<double> scale_xaml_to_mm;
  bool operator==(const AnnotationEntry&) const = default;
};

}  // namespace tavro
