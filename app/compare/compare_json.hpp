#pragma once

#include <string>

#include "app/compare/compare_records.hpp"

namespace tavro::app {

// The JSON text of each compare result, keys in record order, absent optional fields as null and
// non-finite numbers as null. Written straight into one text; the geometries are spliced in as the
// page-geometry writer writes them.
std::string compare_result_json(const ComparePagesSvg& result);
std::string compare_result_json(const ComparePagesGeometry& result);
std::string compare_result_json(const CompareDocuments& result);
std::string compare_result_json(const CompareDocumentPairs& result);

}  // namespace tavro::app
