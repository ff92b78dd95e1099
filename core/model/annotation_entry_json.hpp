#pragma once

#include <string>
#include <vector>

#include "core/model/annotation_entry.hpp"
#include "core/support/json.hpp"
#include "core/support/result.hpp"

namespace tavro {

// Reads the object form (keys in any order, unknown keys skipped) or the 24-value array form. The
// written form gives numbers that are not finite as null, so a null reads back as NaN where a number is
// required (and as absent where it is optional, like every null).
Result<AnnotationEntry, std::string> annotation_entry_from_json(const Json& value);
// A JSON array of records; an error in any record fails the whole list.
Result<std::vector<AnnotationEntry>, std::string> annotation_entries_from_json(const Json& value);
Result<AnnotationPoint, std::string> annotation_point_from_json(const Json& value);

// The stored form: keys in field order, absent optional fields left out, non-finite numbers null.
OrderedJson annotation_entry_to_json(const AnnotationEntry& entry);
OrderedJson annotation_entries_to_json(const std::vector<AnnotationEntry>& entries);

}  // namespace tavro
