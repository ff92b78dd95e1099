#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/model/geometry_types.hpp"
#include "pdf-reader/content_stream/content_parser.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

enum class ColorSpaceKind : std::uint8_t { Gray = 0, Rgb = 1, Cmyk = 2, Pattern = 3, Tint = 4, Other = 5 };

// Opaque colours from device components, each result clamped to 0..1.
Color gray_color(double v);
Color rgb_color(double r, double g, double b);
Color cmyk_color(double c, double m, double y, double k);
// By the number of values: 1 grey, 3 RGB, 4 CMYK, any other count opaque black.
Color color_from_component_count(const std::vector<double>& values);

// The kind of colour space cs or CS selects: a device name, or a name of the resources' ColorSpace.
ColorSpaceKind color_space_kind(const PdfFile& file, const ContentOperand* operand,
                                const std::optional<PdfObject>& resources);
// The colour sc, scn, SC or SCN sets in a space of that kind.
Color operand_color(std::span<const ContentOperand> operands, ColorSpaceKind kind);

}  // namespace tavro::pdf_reader
