/*
 * Holds one annotation as plain values, so that it can be sorted by page, moved into a group and
 * compared field by field.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/model/annotation_entry.hpp"

namespace tavro::pdf {

// What the PDF writer uses of a user annotation; points in page units, y downward.
struct PdfAnnotation {
  // Counts sheets of the source, not pages of the output: with sheets 2 and 5 selected, 5 here
  // goes to output page 1.
  std::size_t page_index = 0;
  std::string mode;
  std::vector<AnnotationPoint> points;
  std::string label;
  std::optional<std::vector<std::string>> segment_labels;
  std::optional<std::string> perimeter_label;
  std::optional<std::string> color;
  std::optional<std::string> name;
  std::optional<std::string> note;
  std::optional<std::string> text;
  bool filled = false;
  std::optional<std::string> stroke_style;
  std::optional<double> stroke_width;
  bool arrow_start = false;
  bool arrow_end = true;
  bool markup = false;
  bool closed = false;
  bool cloud = false;
  bool hide_segments = false;
  bool diameter = false;
  bool operator==(const PdfAnnotation&) const = default;
};

}  // namespace tavro::pdf
