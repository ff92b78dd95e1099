/*
 * Converts annotation entries to and from JSON through one table, whose rows pair a key with a
 * reader and a writer. Reading an object looks up each row's key, while reading an array matches
 * values to rows by position, so the order of the table is part of the format. Writing runs
 * through the same rows, which sets the order of the keys. A reader returns an empty Error on
 * success or a message on failure, and the first message ends the read and reaches the caller as a
 * failed Result.
 */
#include "core/model/annotation_entry_json.hpp"

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

namespace tavro {
namespace {

using Error = std::optional<std::string>;

std::string json_type_text(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
  if (value.is_number_float()) return "floating point `" + value.dump() + "`";
  if (value.is_number_unsigned()) return "integer `" + value.dump() + "`";
  if (value.is_number_integer()) return "integer `" + value.dump() + "`";
  // dump keeps the quotes and escapes, so the text 5 shows as "5" and can be told from the number.
  if (value.is_string()) return "string " + value.dump();
  if (value.is_array()) return "sequence";
  return "map";
}

// A string where a number is needed gives: invalid type: string "5", expected f64.
std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + json_type_text(value) + ", expected " + std::string(expected);
}

Error read_text(const Json& value, std::string& out) {
  if (!value.is_string()) return invalid_type(value, "a string");
  out = value.get<std::string>();
  return std::nullopt;
}

Error read_number(const Json& value, double& out) {
  // Integers pass too: 3 is read as 3.0.
  if (!value.is_number()) return invalid_type(value, "f64");
  out = value.get<double>();
  return std::nullopt;
}

// A required number: null is how a number that is not finite is written.
Error read_number_or_nan(const Json& value, double& out) {
  if (!value.is_null()) return read_number(value, out);
  out = std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

Error read_bool(const Json& value, bool& out) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  out = value.get<bool>();
  return std::nullopt;
}

Error read_size(const Json& value, std::size_t& out) {
  if (value.is_number_unsigned()) {
    out = value.get<std::size_t>();
    return std::nullopt;
  }
  // The parser stores integers from 0 up as unsigned, so -1 ends here as an invalid value, while
  // 2.0 goes on to be an invalid type.
  if (value.is_number_integer()) return "invalid value: " + json_type_text(value) + ", expected usize";
  return invalid_type(value, "usize");
}

Error read_texts(const Json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  out.clear();
  for (const Json& item : value) {
    // The new element is filled in place, so on an error out is left with the items read so far
    // plus an empty one.
    if (Error error = read_text(item, out.emplace_back())) return error;
  }
  return std::nullopt;
}

Error read_points(const Json& value, std::vector<AnnotationPoint>& out) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  out.clear();
  for (const Json& item : value) {
    auto point = annotation_point_from_json(item);
    if (!point) return point.error();
    out.push_back(*point);
  }
  return std::nullopt;
}

// Reads into a temporary, so a failed read leaves out as it was. Null counts as absent and clears
// it.
template <typename T, typename Reader>
Error read_optional(const Json& value, std::optional<T>& out, Reader reader) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  T read{};
  if (Error error = reader(value, read)) return error;
  out = std::move(read);
  return std::nullopt;
}

void put_number(OrderedJson& json, const char* key, double value) {
  json[key] = value;  // non-finite values dump as null
}

// One row of the table. The required flag matters only for the object form, since the array form
// has a value for every row.
struct Field {
  const char* key;
  bool required;
  std::function<Error(const Json&, AnnotationEntry&)> read;
  std::function<void(const AnnotationEntry&, OrderedJson&)> write;
};

// The lambdas capture the key, the member pointer and the reader by value, because the row
// outlives this call.
template <typename T, typename Reader>
Field optional_field(const char* key, std::optional<T> AnnotationEntry::*member, Reader reader) {
  return {key, false,
          [=](const Json& v, AnnotationEntry& e) { return read_optional(v, e.*member, reader); },
          [=](const AnnotationEntry& e, OrderedJson& j) {
            if (!(e.*member)) return;
            if constexpr (std::is_same_v<T, double>) put_number(j, key, *(e.*member));
            else j[key] = *(e.*member);
          }};
}

template <typename T, typename Reader>
Field required_field(const char* key, T AnnotationEntry::*member, Reader reader) {
  return {key, true,
          [=](const Json& v, AnnotationEntry& e) -> Error {
            // read_number refuses null, so a required double takes this way round it: a NaN or
            // infinity was written as null and comes back as NaN. Null for a required member of
            // another type is an error.
            if constexpr (std::is_same_v<T, double>) {
              if (v.is_null()) return read_number_or_nan(v, e.*member);
            }
            if (v.is_null()) return invalid_type(v, "a value");
            return reader(v, e.*member);
          },
          [=](const AnnotationEntry& e, OrderedJson& j) {
            if constexpr (std::is_same_v<T, double>) put_number(j, key, e.*member);
            else j[key] = e.*member;
          }};
}

// Built on the first call and then shared unchanged. A row's place is its index in the array form
// (id is 0, points is 3), so moving a row changes how stored arrays are read.
const std::vector<Field>& fields() {
  static const std::vector<Field> table = {
      required_field("id", &AnnotationEntry::id, read_text),
      required_field("mode", &AnnotationEntry::mode, read_text),
      required_field("pageIndex", &AnnotationEntry::page_index, read_size),
      {"points", true,
       [](const Json& v, AnnotationEntry& e) -> Error {
         if (v.is_null()) return invalid_type(v, "a value");
         return read_points(v, e.points);
       },
       [](const AnnotationEntry& e, OrderedJson& j) {
         // Made as an array from the start, so that an entry without points writes [] and not
         // null, which the reader would refuse.
         OrderedJson points = OrderedJson::array();
         for (const AnnotationPoint& p : e.points) {
           OrderedJson point;
           put_number(point, "x", p.x);
           put_number(point, "y", p.y);
           points.push_back(std::move(point));
         }
         j["points"] = std::move(points);
       }},
      required_field("measurement", &AnnotationEntry::measurement, read_number),
      required_field("label", &AnnotationEntry::label, read_text),
      optional_field("segmentLabels", &AnnotationEntry::segment_labels, read_texts),
      optional_field("perimeterLabel", &AnnotationEntry::perimeter_label, read_text),
      optional_field("color", &AnnotationEntry::color, read_text),
      optional_field("name", &AnnotationEntry::name, read_text),
      optional_field("note", &AnnotationEntry::note, read_text),
      optional_field("text", &AnnotationEntry::text, read_text),
      optional_field("filled", &AnnotationEntry::filled, read_bool),
      optional_field("strokeStyle", &AnnotationEntry::stroke_style, read_text),
      optional_field("strokeWidth", &AnnotationEntry::stroke_width, read_number),
      optional_field("doubleArrow", &AnnotationEntry::double_arrow, read_bool),
      optional_field("arrowStart", &AnnotationEntry::arrow_start, read_bool),
      optional_field("arrowEnd", &AnnotationEntry::arrow_end, read_bool),
      optional_field("markup", &AnnotationEntry::markup, read_bool),
      optional_field("hideSegments", &AnnotationEntry::hide_segments, read_bool),
      optional_field("diameter", &AnnotationEntry::diameter, read_bool),
      optional_field("closed", &AnnotationEntry::closed, read_bool),
      optional_field("cloud", &AnnotationEntry::cloud, read_bool),
      optional_field("scaleXamlToMm", &AnnotationEntry::scale_xaml_to_mm, read_number),
  };
  return table;
}

// Must equal the number of rows in fields(): the array form indexes the table up to this count, so
// a larger value would run past its end. The error text for a wrong length repeats the number.
constexpr std::size_t kFieldCount = 24;

}  // namespace

// Takes {"x": 1, "y": 2} or [1, 2]. Other keys of the object are ignored, but an array must have
// exactly two values. A null coordinate becomes NaN.
Result<AnnotationPoint, std::string> annotation_point_from_json(const Json& value) {
  AnnotationPoint point;
  if (value.is_object()) {
    for (const char* key : {"x", "y"}) {
      const auto it = value.find(key);
      if (it == value.end()) return fail("missing field `" + std::string(key) + "`");
      if (Error error = read_number_or_nan(*it, key[0] == 'x' ? point.x : point.y)) return fail(*error);
    }
    return point;
  }
  if (value.is_array()) {
    if (value.size() != 2) {
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected struct AnnotationPoint with 2 elements");
    }
    if (Error error = read_number_or_nan(value[0], point.x)) return fail(*error);
    if (Error error = read_number_or_nan(value[1], point.y)) return fail(*error);
    return point;
  }
  return fail(invalid_type(value, "struct AnnotationPoint"));
}

Result<AnnotationEntry, std::string> annotation_entry_from_json(const Json& value) {
  AnnotationEntry entry;
  const auto& table = fields();
  if (value.is_object()) {
    // Goes by the table and not by the input, so with several faults the message is about the
    // first row that fails. A missing optional key leaves the member empty.
    for (const Field& field : table) {
      const auto it = value.find(field.key);
      if (it == value.end()) {
        if (field.required) return fail("missing field `" + std::string(field.key) + "`");
        continue;
      }
      if (Error error = field.read(*it, entry)) return fail(*error);
    }
    return entry;
  }
  if (value.is_array()) {
    if (value.size() != kFieldCount) {
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected struct AnnotationEntry with 24 elements");
    }
    // No value can be left out here, so an absent optional member is given as null in its place.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      if (Error error = table[i].read(value[i], entry)) return fail(*error);
    }
    return entry;
  }
  return fail(invalid_type(value, "struct AnnotationEntry"));
}

Result<std::vector<AnnotationEntry>, std::string> annotation_entries_from_json(const Json& value) {
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  std::vector<AnnotationEntry> entries;
  entries.reserve(value.size());
  for (const Json& item : value) {
    auto entry = annotation_entry_from_json(item);
    // Checked before the value is moved out; the records read so far are dropped with the list. An
    // empty array is no error and gives an empty list.
    if (!entry) return fail(std::move(entry).error());
    entries.push_back(std::move(entry).value());
  }
  return entries;
}

OrderedJson annotation_entry_to_json(const AnnotationEntry& entry) {
  OrderedJson json = OrderedJson::object();
  // OrderedJson keeps the order of insertion, so the keys come out in table order.
  for (const Field& field : fields()) field.write(entry, json);
  return json;
}

OrderedJson annotation_entries_to_json(const std::vector<AnnotationEntry>& entries) {
  OrderedJson list = OrderedJson::array();
  for (const AnnotationEntry& entry : entries) list.push_back(annotation_entry_to_json(entry));
  return list;
}

}  // namespace tavro
