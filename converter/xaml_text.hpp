#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model/geometry_types.hpp"
#include "core/support/xml_escape.hpp"

namespace tavro::converter {

// A number of the page markup: whole values as integers, others with up to 10 decimals; NaN and the
// infinities as "0".
std::string xaml_number(double value);
void append_xaml_number(std::string& out, double value);
// An element name: letters, digits and "-./_" kept, every other character "_".
std::string xaml_name(std::string_view text);
// "#rrggbb" for an opaque colour, "#aarrggbb" (alpha first) for one with transparency.
void append_xaml_color(std::string& out, const Color& color);
// The colour of a fill: its own, or a gradient's first stop's; nothing for no paint and for gradients
// without stops, whose Fill is left out (XPS colours have no name for "transparent").
void append_paint_xaml(std::string& out, const Paint& paint);
// Path data, its commands apart by single spaces, without a trailing one.
void append_path_data_xaml(std::string& out, const std::vector<PathCommand>& commands);
// The six numbers of an abbreviated matrix, "a,b,c,d,e,f".
void append_matrix_xaml(std::string& out, const Matrix& matrix);

}  // namespace tavro::converter
