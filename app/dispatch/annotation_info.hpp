#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/annotation_entry.hpp"
#include "core/support/json.hpp"
#include "core/support/result.hpp"

namespace tavro::app {

// An annotation as it crosses the command boundary: the same 24 fields as the stored record, which is
// why the conversions in both directions are plain copies.
using AnnotationInfo = AnnotationEntry;
using AnnotationPointInfo = AnnotationPoint;

// Reads the `annotations` argument: a JSON array of records in object or 24-value array form.
Result<std::vector<AnnotationInfo>, std::string> annotation_infos_from_json(const Json& value);

// The form sent to the front-end: all 24 keys in field order, absent optional fields as null.
OrderedJson annotation_info_to_json(const AnnotationInfo& info);
OrderedJson annotation_infos_to_json(const std::vector<AnnotationInfo>& infos);

}  // namespace tavro::app
