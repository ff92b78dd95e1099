/*
 * Turns the children of a FixedPage root into primitives of the page, from one parsed tree or from
 * pieces parsed one after another. Both ways go through PageContentReader, whose scope must take
 * in the page's resources before any child is added, since elements are parsed against that scope.
 * The sheet's budget is asked before each child, and a spent budget ends the reading as a success,
 * with what was added kept.
 */
#include "core/dwfx/package_page_content.hpp"

#include <algorithm>
#include <iterator>

#include "core/dwfx/xaml_xml.hpp"

namespace tavro::dwfx {
namespace {

bool has_layer_child(pugi::xml_node element) {
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_element && xaml_layer_name(child)) return true;
  return false;
}

// A Canvas that only wraps layer canvases: its resources reach its children, it adds no group itself.
void unwrap_canvas(pugi::xml_node canvas, const BrushScope& page_scope, const ExternalDictionaries& external,
                   ContentBudget& budget, PageLayers& layers, Page& page) {
  BrushScope scope = BrushScope::nested_in(page_scope);
  // The resources are gathered in a pass of their own, so that a Canvas.Resources element standing
  // after a drawing child still reaches it. They go into a scope local to this canvas, so its
  // siblings do not see them.
  for (pugi::xml_node child : canvas.children())
    if (is_element(child, "Canvas.Resources")) scope.merge_canvas_resources(child, external);
  for (pugi::xml_node child : canvas.children()) {
    if (budget.sheet_full()) return;
    if (child.type() != pugi::node_element || is_element(child, "Canvas.Resources")) continue;
    if (auto primitive = parse_xaml_element(child, scope, external, budget, &layers)) {
      page.primitives.emplace_back(std::move(*primitive));
    }
  }
}

}  // namespace

void PageContentReader::merge_resources(pugi::xml_node root) {
  for (pugi::xml_node child : root.children())
    if (is_element(child, "FixedPage.Resources")) scope_.merge_canvas_resources(child, external_);
}

void PageContentReader::reserve(std::size_t elements) {
  page_.primitives.reserve(elements);
}

void PageContentReader::add_children(pugi::xml_node root) {
  for (pugi::xml_node child : root.children()) {
    if (budget_.sheet_full()) return;
    if (child.type() != pugi::node_element) continue;
    // A canvas with a layer name of its own, or with no named child, is parsed as one element
    // instead. Only direct children are looked at, so a layer deeper down does not cause
    // unwrapping.
    if (is_element(child, "Canvas") && !xaml_layer_name(child) && has_layer_child(child)) {
      unwrap_canvas(child, scope_, external_, budget_, layers_, page_);
    } else if (auto primitive = parse_xaml_element(child, scope_, external_, budget_, &layers_)) {
      page_.primitives.emplace_back(std::move(*primitive));
    }
  }
}

void PagePieceParser::reserve(std::size_t largest_piece) {
  text_.reserve(start_tag_.size() + largest_piece + end_tag_.size());
}

Result<std::unique_ptr<pugi::xml_document>, XmlTreeError> PagePieceParser::parse(std::string_view piece, bool last) {
  const std::string_view end_tag = last ? std::string_view() : std::string_view(end_tag_);
  text_.reserve(start_tag_.size() + piece.size() + end_tag.size());  // the end tag never outgrows it
  // Parsing in place writes into the buffer, so the start tag is copied in afresh for each piece.
  text_.assign(start_tag_).append(piece).append(end_tag);
  return parse_xml_document_in_place(text_);
}

void add_page_content(pugi::xml_node root, const ExternalDictionaries& external, ContentBudget& budget,
                      Page& page) {
  PageContentReader reader(external, budget, page);
  reader.merge_resources(root);
  reader.reserve(static_cast<std::size_t>(std::distance(root.children().begin(), root.children().end())));
  reader.add_children(root);
}

Result<Unit, XmlTreeError> add_page_pieces(const RootPieces& root, const ExternalDictionaries& external,
                                           ContentBudget& budget, Page& page) {
  PageContentReader reader(external, budget, page);
  PagePieceParser parser(root.start_tag, root.end_tag);
  std::size_t largest = 0;
  for (const std::string_view piece : root.pieces) largest = std::max(largest, piece.size());
  parser.reserve(largest);
  const auto parse = [&](std::size_t i) { return parser.parse(root.pieces[i], i + 1 == root.pieces.size()); };
  for (std::size_t i = 0; i < root.pieces.size() && !budget.sheet_full(); ++i) {
    // The tree lives only for this turn of the loop, so it is gone before the next parse
    // overwrites the buffer it points into.
    auto piece = parse(i);
    if (!piece) {
      // As when the page is parsed whole, a page nested too deep that is also not well-formed is told
      // to be malformed.
      for (std::size_t later = i + 1; piece.error() == XmlTreeError::TooDeep && later < root.pieces.size(); ++later) {
        // Later pieces are parsed here only for their error: another TooDeep does not end the
        // search, a Malformed one does.
        if (auto next = parse(later); !next && next.error() == XmlTreeError::Malformed) return fail(next.error());
      }
      return fail(piece.error());
    }
    const pugi::xml_node element = (*piece)->document_element();
    if (i == 0) {
      reader.merge_resources(element);
      reader.reserve(root.element_count);
    }
    reader.add_children(element);
  }
  return Unit{};
}

}  // namespace tavro::dwfx
