#include "pdf-reader/optional_content.hpp"

#include "core/support/utf.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

std::string group_name(const PdfObject& group, std::size_t position) {
  if (auto name = group.get("/Name")) {
    if (auto bytes = name->string_bytes()) return decode_pdf_text(*bytes);
    if (auto word = name->name()) return sanitize_utf8(std::string_view(*word).substr(1));
  }
  return "Layer " + std::to_string(position);
}

}  // namespace

Result<HiddenGroups, PdfReadError> read_oc_default_config(const PdfFile& file, const PdfObject& properties) {
  HiddenGroups hidden;
  auto d = properties.get("/D");
  if (!d) return hidden;
  auto config = resolve_dict(file, *d);
  if (!config) return fail(std::move(config).error());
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
    content.map[*ref] = content.groups.size();
    content.groups.push_back({group_name(*group, i + 1), *ref, !hidden->contains(*ref)});
  }
  return content;
}

}  // namespace tavro::pdf_reader
