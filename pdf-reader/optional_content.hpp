#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/support/result.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf-reader/pdf_read_error.hpp"

namespace tavro::pdf_reader {

// One optional-content group: a layer of every page.
struct OptionalContentGroup {
  std::string name;
  ObjectRef ref;
  bool visible = true;
};

// Group reference to its index in the group list; a group listed twice maps to its later index.
using OptionalContentMap = std::unordered_map<ObjectRef, std::size_t, ObjectRefHash>;

struct OptionalContent {
  std::vector<OptionalContentGroup> groups;
  OptionalContentMap map;
  // For each group, the index of the group it sits under in the default configuration's Order tree.
  std::vector<std::optional<std::size_t>> parents;
};

// The layer key that tags what is drawn in the group at index (Page::layer_refs maps it to the name):
// the position key of the page's layer at index, since a page's layers are the groups in their order.
std::string layer_key(std::size_t index);

using HiddenGroups = std::unordered_set<ObjectRef, ObjectRefHash>;

// The catalog's optional-content groups; a malformed OCProperties, OCGs, D or group fails the document.
Result<OptionalContent, PdfReadError> read_optional_content(const PdfFile& file, const PdfObject& catalog);

// The groups that the default configuration's OFF array hides.
Result<HiddenGroups, PdfReadError> read_oc_default_config(const PdfFile& file, const PdfObject& properties);

}  // namespace tavro::pdf_reader
