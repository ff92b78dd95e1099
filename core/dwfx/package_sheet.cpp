/*
 * Makes a sheet from a fixed page in two stages: heading finds its name and size, and content
 * fills in primitives, layers, resources and scale. When heading has to parse the whole page for
 * its size, it keeps the tree, and a content call for the same index uses that tree instead of
 * reading the part again. Sidecars, brush dictionaries and font programs stay in the builder, so
 * pages of one folder share them. Primitives, then images, then fonts are charged to one budget,
 * so the order of the steps in content decides what is left out when it runs short.
 */
#include "core/dwfx/package_sheet.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/dwfx/package_names.hpp"
#include "core/dwfx/package_page_stream.hpp"
#include "core/dwfx/package_resources.hpp"
#include "core/dwfx/package_xml.hpp"
#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_root_pieces.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/model/primitive_walk.hpp"
#include "core/support/decimal_number.hpp"

namespace tavro::dwfx {
namespace {

// Page size when the root element gives none.
constexpr double kDefaultPageWidth = 793.7;
constexpr double kDefaultPageHeight = 1122.8;

// A sheet side that can be drawn: finite and above zero; any other value counts as not given.
std::optional<double> sheet_length(std::optional<double> value) {
  return value && std::isfinite(*value) && *value > 0 ? value : std::nullopt;
}

std::string_view skip_leading_space(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Whether a part's text is a resource dictionary: its first element, after a byte-order mark and an
// XML declaration, is ResourceDictionary.
bool is_resource_dictionary_text(std::string_view text) {
  // The byte-order mark goes first, since it is not white space and would hide the declaration
  // from the tests below.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = skip_leading_space(text);
  if (text.starts_with("<?xml")) {
    const auto end = text.find("?>");
    // A declaration that is never closed leaves empty text, which fails the final test.
    text = end == std::string_view::npos ? std::string_view() : skip_leading_space(text.substr(end + 2));
  }
  return text.starts_with("<ResourceDictionary");
}

// Parts that may be a page's sidecar or dictionary: under the folder, .xml, not a descriptor.
bool is_side_part(std::string_view name, std::string_view folder) {
  // The prefix test also lets in parts of subfolders, and with an empty folder it excludes no
  // name; dictionaries_for narrows both cases.
  return name.starts_with(folder) && name.ends_with(".xml") && !name.ends_with("descriptor.xml");
}

}  // namespace

Result<Unit, CoreError> SheetBuilder::read_page(std::size_t index, const ExternalDictionaries& dictionaries,
                                                Page& page) {
  StreamedPage streamed = read_page_as_inflated(parts_, index, dictionaries, budget_, page);
  if (streamed.read) return Unit{};
  // Bytes the streamed attempt already holds in full are moved into the text, so the part is
  // fetched again only when there are none.
  auto text = streamed.whole ? parts_.xml_text(index, std::move(*streamed.whole)) : parts_.read_xml_text_once(index);
  if (!text) {
    if (parts_.over_xml_part_limit(index)) budget_.refuse_sheet();
    return fail(std::move(text).error());
  }
  const auto root = cut_root_content((*text)->view(), kPagePieceBytes);
  // A single piece saves nothing over parsing the whole text, so that case falls through to the
  // tree parser below.
  if (root && root->pieces.size() > 1) {
    if (auto read = add_page_pieces(*root, dictionaries, budget_, page); !read) {
      return fail(parts_.xml_error(index, read.error()));
    }
    return Unit{};
  }
  // The tree is built inside the text's own buffer, so this has to follow the cutting above, which
  // views the same characters, and text has to outlive parsed.
  auto parsed = parse_xml_document_in_place((*text)->chars());
  if (!parsed) return fail(parts_.xml_error(index, parsed.error()));
  add_page_content((*parsed)->document_element(), dictionaries, budget_, page);
  return Unit{};
}

// Takes the first side part holding a W2X tag and stops there, whatever that part yields. A folder
// without one is stored as an empty entry, so it is not scanned again for its next page. The
// pointer stays good because map entries do not move when others are added.
const SidecarData* SheetBuilder::sidecar_for(const std::string& folder) {
  auto it = sidecars_.find(folder);
  if (it == sidecars_.end()) {
    std::optional<SidecarData> data;
    for (std::size_t i = 0; i < parts_.size() && !data; ++i) {
      if (!is_side_part(parts_.name(i), folder)) continue;
      const auto& text = parts_.text(i);
      if (text && text->find("<W2X") != std::string::npos) data = parse_sidecar(*text);
    }
    it = sidecars_.emplace(folder, std::move(data)).first;
  }
  return it->second ? &*it->second : nullptr;
}

const ExternalDictionaries& SheetBuilder::dictionaries_for(const std::string& folder) {
  auto it = dictionaries_.find(folder);
  if (it != dictionaries_.end()) return it->second;
  ExternalDictionaries dictionaries;
  for (std::size_t i = 0; i < parts_.size() && !folder.empty(); ++i) {
    const std::string& name = parts_.name(i);
    // Keeps only parts directly in the folder. With folder "docs/1" the search for a slash starts
    // at 7: "docs/1/res.xml" has none and stays, while "docs/1/sub/res.xml" has one at 10 and is
    // passed over.
    if (!is_side_part(name, folder) || name.size() <= folder.size() ||
        name.find('/', folder.size() + 1) != std::string::npos)
      continue;
    const auto& text = parts_.text(i);
    if (!text || !is_resource_dictionary_text(*text)) continue;
    const auto document = parse_part_xml(*text);
    if (!document) continue;
    BrushDictionary brushes;
    parse_resource_dictionary(document->document_element(), brushes);
    // The part name is the key that a Source is later matched against. Parts without a usable
    // brush are left out, so they cannot be the match for one.
    if (!brushes.empty()) dictionaries.emplace(name, std::move(brushes));
  }
  return dictionaries_.emplace(folder, std::move(dictionaries)).first->second;
}

std::optional<Page> SheetBuilder::heading(std::size_t index, std::size_t position, ContentReading reading) {
  const std::string& part = parts_.name(index);
  Page page;
  // Both title tables use this key. The manifest title wins over the descriptor's, and a page in
  // neither is named by its place, such as "Página 3".
  const std::string key = page_part_key(part);
  if (const auto title = tables_.manifest_titles.find(key); title != tables_.manifest_titles.end())
    page.name = title->second;
  else if (const auto descriptor = tables_.descriptor_titles.find(key); descriptor != tables_.descriptor_titles.end())
    page.name = descriptor->second;
  else
    page.name = "Página " + std::to_string(position);
  page.plot_scale = 1;
  page.paper_unit = PaperUnit::Pixel;

  const PageContentRef* ref = refs_.reference_for_page(part);
  // Both sides must be usable or the reference is ignored as a whole, so its width is never paired
  // with a height from elsewhere. Returning here leaves the page unread, and an unreadable page
  // then fails only in content.
  if (ref && sheet_length(ref->width) && sheet_length(ref->height)) {
    page.width = *ref->width;
    page.height = *ref->height;
    return page;
  }
  // A sheet read on first use needs only the root start tag now, when it can be read alone.
  std::shared_ptr<pugi::xml_document> read =
      reading == ContentReading::OnFirstUse ? parts_.parse_root_once(index) : nullptr;
  if (!read) {
    auto parsed = parts_.parse_once(index);
    if (!parsed) {
      if (!first_failure_) first_failure_ = parsed.error();
      if (parts_.over_xml_part_limit(index)) budget_.refuse_sheet();
      return std::nullopt;
    }
    read = std::move(parsed).value();
    // Only a tree of the whole page is kept. One from parse_root_once must not be, because content
    // would take it for the full page and find no primitives in it.
    parsed_ = read;
    parsed_index_ = index;
  }
  const pugi::xml_node root = read->document_element();
  const auto number = [&](std::string_view name) -> std::optional<double> {
    const auto value = attribute(root, name);
    return value ? sheet_length(parse_decimal_number(*value)) : std::nullopt;
  };
  // Each side falls back by itself: Width="0" with Height="500" gives 793.7 by 500.
  page.width = number("Width").value_or(kDefaultPageWidth);
  page.height = number("Height").value_or(kDefaultPageHeight);
  return page;
}

Result<SheetContent, CoreError> SheetBuilder::content(std::size_t index) {
  if (budget_.exhausted()) {
    return fail(CoreError::invalid_format("limite de conteúdo atingido antes desta página"));
  }
  const std::string& part = parts_.name(index);
  const std::string folder(folder_of(part));
  budget_.start_sheet();
  SheetContent content;
  Page& page = content.page;
  const ExternalDictionaries& dictionaries = dictionaries_for(folder);
  // An empty parsed_index_ equals no index, so without a kept page this goes on to read_page.
  if (parsed_index_ == index) {
    // The local pointer keeps the tree alive past forget_parsed_page, which also clears the index
    // so that a second call for this page reads the part again.
    const std::shared_ptr<pugi::xml_document> parsed = std::move(parsed_);
    forget_parsed_page();
    add_page_content(parsed->document_element(), dictionaries, budget_, page);
  } else if (auto read = read_page(index, dictionaries, page); !read) {
    return fail(std::move(read).error());
  }

  page.plot_scale = 1;
  page.paper_unit = PaperUnit::Pixel;
  if (const SidecarData* sidecar = sidecar_for(folder)) {
    // The layer canvases keep their own keys over any sidecar key of the same text.
    page.layer_refs.insert(sidecar->layer_refs.begin(), sidecar->layer_refs.end());
    page.paper_unit = sidecar->paper_unit.value_or(PaperUnit::Pixel);
    page.plot_scale = sidecar->plot_scale.value_or(1);
  }
  // Has to follow the sidecar merge, whose references supply names here. The set gives each name
  // once, in sorted order: references to Walls, Walls and Doors make the layers Doors and Walls.
  if (page.layers.empty()) {
    std::set<std::string> names;
    for (const auto& [ref_name, layer] : page.layer_refs) names.insert(layer);
    for (const std::string& name : names) page.layers.push_back(Layer{name, std::nullopt, true});
  }

  // The names come from the finished primitives, so this cannot move above the page reading.
  // Images go first because load_fonts passes over names that are already resources.
  page.resources = load_images(parts_, image_names(page), folder, budget_);
  auto fonts = load_fonts(parts_, fonts_, font_uris(page), folder, page.resources, budget_);
  page.resources.insert(page.resources.end(), std::make_move_iterator(fonts.begin()),
                        std::make_move_iterator(fonts.end()));
  // Asked only after images and fonts have been charged, so that they count as well as the
  // primitives.
  content.truncated = budget_.sheet_full();
  return content;
}

}  // namespace tavro::dwfx
