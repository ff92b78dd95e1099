/*
 * Works out a package's page list and sheet titles from its XML parts. A part is picked by the
 * ending of its name or through a reference in another part, parsed by one shared helper, and
 * walked for the wanted elements at whatever depth they stand. A part that is absent or does not
 * parse is passed over, so callers see a shorter or empty result, not an error. Page references
 * come by two routes that share one collector and differ in how they turn a source into the text
 * kept.
 */
#include "core/dwfx/package_pages.hpp"


#include "core/dwfx/package_names.hpp"
#include "core/dwfx/package_xml.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/support/decimal_number.hpp"
#include "core/support/lower_case.hpp"

namespace tavro::dwfx {
namespace {

// The text stays cached in parts, so a part asked for twice is decompressed once, but its tree is
// built anew on each call.
std::unique_ptr<pugi::xml_document> parse_entry(PackageParts& parts, std::size_t index) {
  const auto& text = parts.text(index);
  return text ? parse_part_xml(*text) : nullptr;
}

std::optional<double> number(std::optional<std::string_view> text) {
  return text ? parse_decimal_number(*text) : std::nullopt;
}

// Appends a PageContentRef for every PageContent of the fixed document with a Source, its text
// turned into the form the page matching compares.
template <typename SourceForm>
void add_page_contents(PackageParts& parts, std::size_t index, SourceForm form, std::vector<PageContentRef>& refs) {
  const auto document = parse_entry(parts, index);
  if (!document) return;
  for_each_descendant(*document, [&](pugi::xml_node element) {
    if (!is_element(element, "PageContent")) return;
    const auto source = attribute(element, "Source");
    if (!source) return;
    // A missing Width or Height leaves that field empty and keeps the reference; only a missing
    // Source drops it.
    refs.push_back({form(*source), number(attribute(element, "Width")), number(attribute(element, "Height"))});
  });
}

// The part a reference names, resolved against the referring part's folder; OPC part names compare
// without regard to case.
std::optional<std::size_t> referenced_part(const PackageParts& parts, std::string_view reference,
                                           std::string_view folder) {
  const std::string name = resolve_part_reference(reference, folder);
  if (name.empty()) return std::nullopt;
  // The name as resolved goes first; the scan over lower-cased names runs only when that finds
  // nothing, and then the lowest index wins.
  if (const auto exact = parts.find(name)) return exact;
  const std::string lower = unicode_lower(name);
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts.lower_name(i) == lower) return i;
  return std::nullopt;
}

}  // namespace

std::vector<PageContentRef> read_page_refs(PackageParts& parts) {
  std::vector<PageContentRef> refs;
  const auto index = parts.first_ending_with("FixedDocument.fdoc");
  if (index) add_page_contents(parts, *index, strip_parent_refs, refs);
  return refs;
}

std::vector<PageContentRef> read_sequence_page_refs(PackageParts& parts) {
  std::vector<PageContentRef> refs;
  std::optional<std::size_t> sequence;
  // The first match ends the search: if that sequence does not parse, no later one is tried.
  for (std::size_t i = 0; i < parts.size() && !sequence; ++i)
    if (parts.lower_name(i).ends_with(".fdseq")) sequence = i;
  if (!sequence) return refs;
  const auto document = parse_entry(parts, *sequence);
  if (!document) return refs;
  const std::string sequence_folder(folder_of(parts.name(*sequence)));
  std::vector<std::size_t> documents;
  for_each_descendant(*document, [&](pugi::xml_node element) {
    if (!is_element(element, "DocumentReference")) return;
    const auto source = attribute(element, "Source");
    if (!source) return;
    // A reference to no known part is skipped, while a document referenced twice is listed twice
    // and gives its pages twice.
    if (const auto part = referenced_part(parts, *source, sequence_folder)) documents.push_back(*part);
  });
  for (const std::size_t part : documents) {
    const std::string folder(folder_of(parts.name(part)));
    // Sources are relative to the fixed document holding them, not to the sequence, so each
    // document resolves against its own folder.
    add_page_contents(parts, part, [&](std::string_view source) { return resolve_part_reference(source, folder); },
                      refs);
  }
  return refs;
}

std::map<std::string, std::string> read_descriptor_titles(PackageParts& parts) {
  std::map<std::string, std::string> titles;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts.name(i).ends_with("descriptor.xml")) continue;
    const auto document = parse_entry(parts, i);
    if (!document) continue;
    const pugi::xml_node root = document->document_element();
    std::optional<std::string> root_name;
    if (const auto name = attribute(root, "name")) root_name = std::string(*name);
    std::optional<std::string> title;
    for_each_descendant(*document, [&](pugi::xml_node element) {
      // The first title in a part wins; this return leaves only the current element, and the walk
      // goes on without effect.
      if (title) return;
      if (is_element(element, "Property")) {
        const auto name = attribute(element, "name");
        if (!name) return;
        auto value = attribute(element, "value");
        // A Property without a value attribute may carry its value as element text.
        if (!value) value = element_text(element);
        if (value && *name == "title") title = std::string(*value);
      } else if (is_element(element, "GraphicResource")) {
        if (const auto value = attribute(element, "title")) title = std::string(*value);
      }
    });
    if (!root_name && !title) continue;
    // Either one stands in for the other: name A1 with title Plan stores A1 -> Plan, name A1 alone
    // stores A1 -> A1, and title Plan alone stores Plan -> Plan.
    const std::string key = root_name ? *root_name : *title;
    const std::string value = title ? *title : *root_name;
    titles[key] = value;
    // A later descriptor with the same root name overwrites the entry above, but the title stays
    // reachable under the part's own key when the keys differ.
    if (const std::string part_key = page_part_key(parts.name(i)); !part_key.empty()) titles[part_key] = value;
  }
  return titles;
}

std::map<std::string, std::string> read_manifest_titles(PackageParts& parts) {
  std::map<std::string, std::string> titles;
  const auto index = parts.first_ending_with("manifest.xml");
  if (!index) return titles;
  const auto document = parse_entry(parts, *index);
  if (!document) return titles;
  for_each_descendant(*document, [&](pugi::xml_node element) {
    if (!is_element(element, "Section")) return;
    const auto name = attribute(element, "name");
    const auto title = attribute(element, "title");
    // Both attributes are required, and a repeated name keeps the last title.
    if (name && title) titles[std::string(*name)] = std::string(*title);
  });
  return titles;
}

// Only names are examined, so a listed part may still prove unreadable when its content is asked
// for.
std::vector<std::size_t> fixed_page_parts(const PackageParts& parts) {
  std::vector<std::size_t> pages;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts.lower_name(i).ends_with(".fpage")) pages.push_back(i);
  return pages;
}

}  // namespace tavro::dwfx
