/*
 * Carries annotations across the command boundary in both directions. Reading relies on the stored
 * record's own JSON reader and only rewords its errors. Writing starts from the stored form, which
 * leaves absent fields out, and completes it to the fixed list in kKeys.
 */
#include "app/dispatch/annotation_info.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "core/model/annotation_entry_json.hpp"

namespace tavro::app {
namespace {

// The field keys in record order; the stored form writes only the present ones, in this order.
constexpr std::array<std::string_view, 24> kKeys = {
    "id",          "mode",        "pageIndex",  "points",      "measurement",  "label",
    "segmentLabels", "perimeterLabel", "color", "name",        "note",         "text",
    "filled",      "strokeStyle", "strokeWidth", "doubleArrow", "arrowStart",  "arrowEnd",
    "markup",      "hideSegments", "diameter",  "closed",      "cloud",        "scaleXamlToMm"};

// The record reader names the stored record's types; at this boundary the records have their own names.
std::string renamed_for_boundary(std::string text) {
  static const std::array<std::pair<std::string_view, std::string_view>, 2> kNames = {{
      {"struct AnnotationEntry", "struct AnnotationInfo"},
      {"struct AnnotationPoint", "struct AnnotationPointInfo"},
  }};
  for (const auto& [from, to] : kNames) {
    // The search moves past a hit whether or not it was replaced; otherwise a name that is skipped
    // would be found again and the loop would never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      const std::size_t end = at + from.size();
      // The name must end the text or be followed by a space, so "struct AnnotationPoint with" is
      // renamed while a longer name such as "struct AnnotationPoints" is left alone.
      const bool whole_word = end == text.size() || text[end] == ' ';
      if (whole_word) text.replace(at, from.size(), to);
    }
  }
  return text;
}

}  // namespace

Result<std::vector<AnnotationInfo>, std::string> annotation_infos_from_json(const Json& value) {
  auto entries = annotation_entries_from_json(value);
  if (!entries) return fail(renamed_for_boundary(std::move(entries).error()));
  return std::move(entries).value();
}

OrderedJson annotation_info_to_json(const AnnotationInfo& info) {
  const OrderedJson present = annotation_entry_to_json(info);
  OrderedJson json = OrderedJson::object();
  for (const std::string_view key : kKeys) {
    const auto it = present.find(std::string(key));
    // Only keys listed in kKeys reach the output, so a new record field must be added there too or
    // it is dropped here.
    json[std::string(key)] = it == present.end() ? OrderedJson(nullptr) : *it;
  }
  return json;
}

OrderedJson annotation_infos_to_json(const std::vector<AnnotationInfo>& infos) {
  OrderedJson list = OrderedJson::array();
  for (const AnnotationInfo& info : infos) list.push_back(annotation_info_to_json(info));
  return list;
}

}  // namespace tavro::app
