#pragma once

#include <string_view>

namespace tavro {

// Keys of a PDF annotation dictionary this application writes besides the standard ones, so that a
// record whose kind has no PDF subtype of its own (a radius, an angle, an arc, a circle, a cloud) reads
// back as that kind. Peers pass over them.
inline constexpr std::string_view kPdfAnnotationKindKey = "TavroKind";  // name: the record's mode
// Real array x0 y0 x1 y1 …: the record's own points where the subtype's geometry does not hold them.
inline constexpr std::string_view kPdfAnnotationPointsKey = "TavroPoints";

}  // namespace tavro
