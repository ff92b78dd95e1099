#pragma once

#include <string>
#include <vector>

#include "core/model/annotation_entry.hpp"
#include "core/support/json.hpp"
#include "core/support/result.hpp"

namespace tavro {

// How a null stands for a number. The stored form writes numbers that are not finite as null, so a
// stored part reads a required one back as NaN (an optional one is absent either way); records sent by
// the front-end refuse it.
enum class NullNumbers { Refuse, AsNaN };

// Reads the object form (keys in any order, unknown keys skipped) or the 24-value array form.
Result<AnnotationEntry, std::string> annotation_entry_from_json(const Json& value,
                                                                NullNumbers nulls = NullNumbers::Refuse);
// A JSON array of records; an error in any record fails the whole list.
Result<std::vector<AnnotationEntry>, std::string> annotation_entries_from_json(
    const Json& value, NullNumbers nulls = NullNumbers::Refuse);
Result<AnnotationPoint, std::string> annotation_point_from_json(const Json& value,
                                                                NullNumbers nulls = NullNumbers::Refuse);

// The stored form: keys in field order, absent optional fields left out, non-finite numbers null.
OrderedJson annotation_entry_to_json(const AnnotationEntry& entry);
OrderedJson annotation_entries_to_json(const std::vector<AnnotationEntry>& entries);

}  // namespace tavro
