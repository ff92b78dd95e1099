#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/page_geometry.hpp"

namespace tavro::app {

// [width, height] of a sheet in page units.
using SheetSize = std::array<double, 2>;

// One sheet against one sheet as SVG text.
struct ComparePagesSvg {
  std::string svg_a;
  std::string svg_b;
  std::string page_a_name;
  std::string page_b_name;
  SheetSize page_a_size{};
  SheetSize page_b_size{};
  std::string file_a_name;
  std::string file_b_name;
};

// One sheet against one sheet as page geometry; a side without that sheet is empty, "" and [0, 0].
struct ComparePagesGeometry {
  PageGeometry geom_a;
  PageGeometry geom_b;
  std::string page_a_name;
  std::string page_b_name;
  SheetSize page_a_size{};
  SheetSize page_b_size{};
  std::string file_a_name;
  std::string file_b_name;
};

// Sheet i of both documents with SVG text; a side without sheet i has every field empty.
struct ComparePageSvgPair {
  std::optional<std::string> svg_a;
  std::optional<std::string> svg_b;
  std::optional<std::string> page_a_name;
  std::optional<std::string> page_b_name;
  std::optional<SheetSize> page_a_size;
  std::optional<SheetSize> page_b_size;
};

struct CompareDocuments {
  std::vector<ComparePageSvgPair> pairs;
  std::string file_a_name;
  std::string file_b_name;
};

// Sheet i of both documents, names and sizes only.
struct ComparePagePair {
  std::optional<std::string> page_a_name;
  std::optional<std::string> page_b_name;
  std::optional<SheetSize> page_a_size;
  std::optional<SheetSize> page_b_size;
};

struct CompareDocumentPairs {
  std::vector<ComparePagePair> pairs;
  std::string file_a_name;
  std::string file_b_name;
};

}  // namespace tavro::app
