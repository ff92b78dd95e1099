#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/geometry/page_geometry.hpp"

namespace tavro {

// The JSON text of the geometry, keys in record order, non-finite numbers as null; written
// straight into one text, without a JSON tree.
std::string page_geometry_to_json(const PageGeometry& geometry);
// The same text as page_geometry_to_json(page_geometry(page, tolerance)), each part's records written as
// they are made (see page_geometry).
std::string page_geometry_json(const Page& page, double tolerance, std::size_t part_size = kGeometryPartSize);

using JsonPieceSink = std::function<void(std::string_view)>;
// The same text handed to piece in order, in pieces, never held whole.
void write_page_geometry_json(const Page& page, double tolerance, const JsonPieceSink& piece);

}  // namespace tavro
