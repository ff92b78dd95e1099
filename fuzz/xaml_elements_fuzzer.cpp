// The fixed-page XAML alone, without the package around it: the children of the input's root element
// (a FixedPage) read as the page's elements and layers, then every output of that sheet.
#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "core/dwfx/package_sheet.hpp"
#include "fuzz/harness/check_outputs.hpp"
#include "fuzz/harness/fuzz_limits.hpp"
#include "fuzz/harness/one_core.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavro::fuzz::keep_to_one_core();
  using namespace tavro;
  pugi::xml_document xml;
  if (!xml.load_buffer(data, size, pugi::parse_default)) return 0;
  const pugi::xml_node root = xml.document_element();
  ContentBudget budget = fuzz::kReadLimits.content_budget();
  budget.start_sheet();
  Document document;
  Page& page = document.pages.emplace_back();
  page.width = root.attribute("Width").as_double(100);
  page.height = root.attribute("Height").as_double(100);
  dwfx::add_page_content(root, dwfx::ExternalDictionaries(), budget, page);
  fuzz::check_document_outputs(document);
  return 0;
}
