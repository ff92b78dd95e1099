/*
 * Reads a document's layers from its catalog: their names, whether they start visible and how they
 * nest. read_optional_content gathers the hidden set first, then the groups, and last lets
 * read_order fill parents through the reference-to-index map, so the map must be complete before
 * the tree is walked. A faulty group list or configuration is an error, while an unusable Order
 * only leaves the groups without parents.
 */
#include "pdf-reader/optional_content.hpp"

#include "core/model/page_layers.hpp"
#include "core/support/utf.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// position counts from 1 over the OCGs array, skipped elements included, so an unnamed third
// element is "Layer 3" even when it is the second group.
std::string group_name(const PdfObject& group, std::size_t position) {
  if (auto name = group.get("/Name")) {
    if (auto bytes = name->string_bytes()) return decode_pdf_text(*bytes);
    // A name object carries its leading slash, which is dropped.
    if (auto word = name->name()) return sanitize_utf8(std::string_view(*word).substr(1));
  }
  return "Layer " + std::to_string(position);
}

// Order trees nest no deeper than this; deeper arrays are not read.
constexpr int kMaxOrderDepth = 32;

// The Order tree: a group followed by an array has the array's groups under it; an array that starts
// with a text is a labelled set whose groups sit under the enclosing parent.
void read_order(const PdfFile& file, const PdfObject& array, std::optional<std::size_t> parent, int depth,
                OptionalContent& content) {
  // Also ends the descent when an array refers back to itself.
  if (depth >= kMaxOrderDepth) return;
  std::optional<std::size_t> previous;
  for (const PdfObject& element : array.elements()) {
    if (auto ref = element.reference()) {
      if (auto found = content.map.find(*ref); found != content.map.end()) {
        // The first parent found stays when a group appears again, and a group is not made its own
        // parent.
        if (found->second != parent && !content.parents[found->second]) content.parents[found->second] = parent;
        previous = found->second;
        continue;
      }
      auto target = file.resolve(element);
      if (target && target->kind() == ObjectKind::Array) read_order(file, *target, previous ? previous : parent, depth + 1, content);
      previous.reset();
    } else if (element.kind() == ObjectKind::Array) {
      read_order(file, element, previous ? previous : parent, depth + 1, content);
      // Order [A [B C] [D]] puts B and C under A; this reset then leaves D under the outer parent.
      previous.reset();
    }
  }
}

}  // namespace

std::string layer_key(std::size_t index) { return layer_position_key(index); }

Result<HiddenGroups, PdfReadError> read_oc_default_config(const PdfFile& file, const PdfObject& properties) {
  HiddenGroups hidden;
  auto d = properties.get("/D");
  if (!d) return hidden;
  auto config = resolve_dict(file, *d);
  if (!config) return fail(std::move(config).error());
  // A missing or unreadable OFF hides nothing.
  if (auto off = lookup_array(file, *config, "/OFF")) {
    for (const PdfObject& element : *off) {
      if (auto ref = element.reference()) hidden.insert(*ref);
    }
  }
  return hidden;
}

Result<OptionalContent, PdfReadError> read_optional_content(const PdfFile& file, const PdfObject& catalog) {
  OptionalContent content;
  auto value = catalog.get("/OCProperties");
  if (!value) return content;
  auto properties = resolve_dict(file, *value);
  if (!properties) return fail(std::move(properties).error());
  auto ocgs_value = properties->get("/OCGs");
  if (!ocgs_value) return content;
  auto ocgs = resolve_array(file, *ocgs_value);
  if (!ocgs) return fail(std::move(ocgs).error());
  auto hidden = read_oc_default_config(file, *properties);
  if (!hidden) return fail(std::move(hidden).error());

  const std::vector<PdfObject> elements = ocgs->elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    auto ref = elements[i].reference();
    if (!ref) continue;
    auto group = file.lookup(*ref);
    if (!group) return fail(PdfReadError::ocg_structure("OCG " + ref->text() + ": " + group.error()));
    if (group->kind() != ObjectKind::Dictionary) {
      return fail(PdfReadError::ocg_structure("OCG " + ref->text() + " não é dict: " +
                                              wrong_kind_text("dictionary", *group)));
    }
    // The index is taken before push_back adds the group, so it is the new group's own.
    content.map[*ref] = content.groups.size();
    content.groups.push_back({group_name(*group, i + 1), *ref, !hidden->contains(*ref)});
  }
  // read_order indexes parents by group, so it needs one slot per group first.
  content.parents.assign(content.groups.size(), std::nullopt);
  if (auto d = properties->get("/D")) {
    if (auto config = lookup_dict(file, *d)) {
      if (auto order = config->get("/Order")) {
        if (auto array = file.resolve(*order); array && array->kind() == ObjectKind::Array) {
          read_order(file, *array, std::nullopt, 0, content);
        }
      }
    }
  }
  return content;
}

}  // namespace tavro::pdf_reader
