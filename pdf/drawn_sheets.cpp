#include "pdf/drawn_sheets.hpp"

namespace tavro::pdf {

bool same_drawing(const Page& a, const Page& b) {
  return a.primitives.shares_with(b.primitives) && a.height == b.height && a.layers == b.layers &&
         a.layer_refs == b.layer_refs && a.resources == b.resources;
}

std::optional<std::size_t> DrawnSheets::page_drawing(const Page& sheet) const {
  if (sheet.primitives.empty()) return std::nullopt;
  const auto found = drawn_.find(&sheet.primitives.vector());
  if (found == drawn_.end()) return std::nullopt;
  for (const auto& [page, drawn] : found->second)
    if (alike_(*drawn, sheet)) return page;
  return std::nullopt;
}

void DrawnSheets::add(std::size_t page, const Page& sheet) {
  if (!sheet.primitives.empty()) drawn_[&sheet.primitives.vector()].emplace_back(page, &sheet);
}

}  // namespace tavro::pdf
