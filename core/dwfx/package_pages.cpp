#include "core/dwfx/package_pages.hpp"

#include <algorithm>
#include <array>
#include <functional>

#include "core/dwfx/package_names.hpp"
#include "core/dwfx/package_xml.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/support/decimal_number.hpp"

namespace tavro::dwfx {
namespace {

std::unique_ptr<pugi::xml_document> parse_entry(PackageParts& parts, std::size_t index) {
  const auto& text = parts.text(index);
  return text ? parse_part_xml(*text) : nullptr;
}

std::optional<double> number(std::optional<std::string_view> text) {
  return text ? parse_decimal_number(*text) : std::nullopt;
}

// Whether a part name and a reference's source name the same part, in falling order of certainty. A
// reference is matched with the strongest test any candidate passes, so that "12.fpage" never stands
// for "2.fpage" while a part of that exact name exists; the loose containment and plain-suffix tests of
// older packages come last.
using PartTest = std::function<bool(std::string_view part, std::string_view source)>;

// The name without leading '/' and without "../", the form two references to one part share; copied
// only when "../" must go, since every page is compared with every reference.
std::string_view normalized_view(std::string_view name, std::string& storage) {
  if (name.find("../") != std::string_view::npos) {
    storage = strip_parent_refs(name);
    name = storage;
  }
  return name.substr(std::min(name.find_first_not_of('/'), name.size()));
}

bool same_normalized(std::string_view part, std::string_view source) {
  std::string part_storage, source_storage;
  return normalized_view(part, part_storage) == normalized_view(source, source_storage);
}

bool boundary_suffix(std::string_view part, std::string_view source) {
  std::string part_storage, source_storage;
  const std::string_view p = normalized_view(part, part_storage), s = normalized_view(source, source_storage);
  return ends_on_folder_boundary(p, s) || ends_on_folder_boundary(s, p);
}

bool same_file_name(std::string_view part, std::string_view source) {
  const std::string_view file = file_name_of(part);
  return !file.empty() && file == file_name_of(source);
}

}  // namespace

std::vector<PageContentRef> read_page_refs(PackageParts& parts) {
  std::vector<PageContentRef> refs;
  const auto index = parts.first_ending_with("FixedDocument.fdoc");
  if (!index) return refs;
  const auto document = parse_entry(parts, *index);
  if (!document) return refs;
  for_each_descendant(*document, [&](pugi::xml_node element) {
    if (!is_element(element, "PageContent")) return;
    const auto source = attribute(element, "Source");
    if (!source) return;
    refs.push_back({strip_parent_refs(*source), number(attribute(element, "Width")),
                    number(attribute(element, "Height"))});
  });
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
      if (title) return;
      if (is_element(element, "Property")) {
        const auto name = attribute(element, "name");
        if (!name) return;
        auto value = attribute(element, "value");
        if (!value) value = element_text(element);
        if (value && *name == "title") title = std::string(*value);
      } else if (is_element(element, "GraphicResource")) {
        if (const auto value = attribute(element, "title")) title = std::string(*value);
      }
    });
    if (!root_name && !title) continue;
    const std::string key = root_name ? *root_name : *title;
    const std::string value = title ? *title : *root_name;
    titles[key] = value;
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
    if (name && title) titles[std::string(*name)] = std::string(*title);
  });
  return titles;
}

std::vector<std::size_t> fixed_page_parts(const PackageParts& parts) {
  std::vector<std::size_t> pages;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts.lower_name(i).ends_with(".fpage")) pages.push_back(i);
  return pages;
}

std::vector<std::size_t> order_pages(const PackageParts& parts, const std::vector<PageContentRef>& refs) {
  std::vector<std::size_t> remaining = fixed_page_parts(parts);
  if (refs.empty()) return remaining;
  const std::array<PartTest, 4> tests = {
      same_normalized, boundary_suffix, same_file_name,
      [](std::string_view part, std::string_view source) {
        return part.ends_with(source) || source.find(file_name_of(part)) != std::string_view::npos;
      }};
  std::vector<std::size_t> order;
  for (const PageContentRef& ref : refs) {
    if (remaining.empty()) break;
    for (const PartTest& test : tests) {
      const auto hit = std::find_if(remaining.begin(), remaining.end(),
                                    [&](std::size_t index) { return test(parts.name(index), ref.source); });
      if (hit == remaining.end()) continue;
      order.push_back(*hit);
      remaining.erase(hit);
      break;
    }
  }
  order.insert(order.end(), remaining.begin(), remaining.end());
  return order;
}

const PageContentRef* reference_for_page(const std::vector<PageContentRef>& refs, std::string_view page) {
  const std::string stripped = strip_parent_refs(page);
  const std::string key = page_part_key(page);
  const std::array<PartTest, 4> tests = {
      same_normalized,
      boundary_suffix,
      [&](std::string_view, std::string_view source) {
        if (!key.empty() && key == page_part_key(source)) return true;
        const std::string_view file = file_name_of(page);
        return !file.empty() && file == file_name_of(source) && !folder_of(page).empty() &&
               !folder_of(source).empty() && parent_folder_name_of(page) == parent_folder_name_of(source);
      },
      [&](std::string_view, std::string_view source) {
        return stripped.ends_with(source) || source.ends_with(stripped);
      }};
  for (const PartTest& test : tests) {
    for (const PageContentRef& ref : refs)
      if (test(page, ref.source)) return &ref;
  }
  return nullptr;
}

}  // namespace tavro::dwfx
