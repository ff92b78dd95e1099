#pragma once

// Reads the content of a page's root element into a page, whole or one piece of it at a time.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "core/dwfx/xaml_brush_scope.hpp"
#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/dwfx/xaml_resources.hpp"
#include "core/dwfx/xaml_root_pieces.hpp"
#include "core/model/content_budget.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro::dwfx {

// Text of a root's content is cut into pieces of about this size when it is longer.
inline constexpr std::size_t kPagePieceBytes = std::size_t{1} << 20;

// The elements and layer canvases of a FixedPage root into the page, in painting order.
void add_page_content(pugi::xml_node root, const ExternalDictionaries& external, ContentBudget& budget, Page& page);
// The same from a page cut into pieces, each parsed when the budget still takes content; reading stops
// at the piece where the budget is spent, so the rest of the page is never parsed. The error of the
// first piece that does not parse.
Result<Unit, XmlTreeError> add_page_pieces(const RootPieces& root, const ExternalDictionaries& external,
                                           ContentBudget& budget, Page& page);

// Reads the children of a page's root element into the page, in order, one run of them at a time.
class PageContentReader {
 public:
  PageContentReader(const ExternalDictionaries& external, ContentBudget& budget, Page& page)
      : external_(external), budget_(budget), page_(page), layers_(page) {}

  // The page's own dictionary, declared in FixedPage.Resources: the elements of the page read it but
  // never add to it.
  void merge_resources(pugi::xml_node root);
  // Room for this many root children, grown once rather than by doubling moves of large primitives.
  void reserve(std::size_t elements);
  void add_children(pugi::xml_node root);

 private:
  const ExternalDictionaries& external_;
  ContentBudget& budget_;
  Page& page_;
  PageLayers layers_;
  const BrushDictionary page_brushes_;
  const BrushScope base_{page_brushes_};
  BrushScope scope_ = BrushScope::nested_in(base_);
};

// Parses the pieces of one page, each put between the root's tags, in one buffer used again for each.
class PagePieceParser {
 public:
  PagePieceParser(std::string_view start_tag, std::string_view end_tag)
      : start_tag_(start_tag), end_tag_(end_tag) {}
  void reserve(std::size_t largest_piece);
  // The last piece holds the root's own end tag. The tree points into the buffer, so it must be
  // dropped before the next parse.
  Result<std::unique_ptr<pugi::xml_document>, XmlTreeError> parse(std::string_view piece, bool last);

 private:
  std::string start_tag_, end_tag_, text_;
};

}  // namespace tavro::dwfx
