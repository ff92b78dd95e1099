#pragma once

#include <string>

#include "core/geometry/page_geometry.hpp"

namespace tavro {

// The JSON text of the geometry, keys in record order, non-finite numbers as null; written
// straight into one text, without a JSON tree.
std::string page_geometry_to_json(const PageGeometry& geometry);

}  // namespace tavro
