#pragma once

// Brush resources of fixed pages and the dictionaries that hold them.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "core/model/geometry_types.hpp"

namespace tavro::dwfx {

struct ImageBrush {
  std::string image_source;
  std::array<double, 4> viewport{};  // x, y, width, height
  bool absolute_units = true;
  Matrix transform;
  // The Transform also moves the image by its height along the matrix's second column, as this
  // system's DWFx writer writes it; a standard XPS brush places the viewport by the transform alone.
  bool height_shifted = false;
  bool operator==(const ImageBrush&) const = default;
};

// A LinearGradient or RadialGradient paint.
struct GradientBrush {
  Paint paint;
  bool operator==(const GradientBrush&) const = default;
};

struct SolidBrush {
  Color color;
  bool operator==(const SolidBrush&) const = default;
};

using BrushResource = std::variant<ImageBrush, GradientBrush, SolidBrush>;

// Brushes by key; keys compare byte for byte, a repeated key replaces the earlier value.
using BrushDictionary = std::map<std::string, BrushResource, std::less<>>;

// The brushes of each resource dictionary part of a package, by part name.
using ExternalDictionaries = std::map<std::string, BrushDictionary, std::less<>>;

}  // namespace tavro::dwfx
