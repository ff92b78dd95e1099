// The fixed-page XAML alone, without the package around it: the children of the input's root element
// (a FixedPage) read as the page's elements and layers, then every output of that sheet.
#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "core/dwfx/xaml_brush_scope.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "fuzz/harness/check_outputs.hpp"
#include "fuzz/harness/fuzz_limits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavro;
  pugi::xml_document xml;
  if (!xml.load_buffer(data, size, pugi::parse_default)) return 0;
  const pugi::xml_node root = xml.document_element();
  ContentBudget budget = fuzz::kReadLimits.content_budget();
  budget.start_sheet();
  const dwfx::ExternalDictionaries external;
  const dwfx::BrushDictionary page_brushes;
  dwfx::BrushScope scope(page_brushes);
  for (pugi::xml_node child : root.children())
    if (dwfx::is_element(child, "FixedPage.Resources")) scope.merge_canvas_resources(child, external);
  Document document;
  Page& page = document.pages.emplace_back();
  page.width = root.attribute("Width").as_double(100);
  page.height = root.attribute("Height").as_double(100);
  for (pugi::xml_node child : root.children()) {
    if (budget.sheet_full()) break;
    if (child.type() != pugi::node_element || dwfx::is_element(child, "FixedPage.Resources")) continue;
    if (const auto name = dwfx::xaml_layer_name(child)) {
      page.layers.push_back(dwfx::parse_xaml_layer(child, *name, scope, external, budget));
    } else if (auto primitive = dwfx::parse_xaml_element(child, scope, external, budget)) {
      page.primitives.push_back(std::move(*primitive));
    }
  }
  fuzz::check_document_outputs(document);
  return 0;
}
