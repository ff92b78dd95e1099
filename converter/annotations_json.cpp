#include "converter/annotations_json.hpp"

#include "core/model/annotation_entry_json.hpp"

namespace tavro::converter {

std::string annotations_json_text(const std::vector<AnnotationEntry>& annotations) {
  // Invalid UTF-8 in a text is replaced rather than refused, so a save never fails on it.
  return annotation_entries_to_json(annotations).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<Unit, std::string> write_annotations_json(PackageArchive& archive,
                                                 const std::vector<AnnotationEntry>& annotations) {
  return archive.add("Documents/1/annotations.json", annotations_json_text(annotations));
}

}  // namespace tavro::converter
