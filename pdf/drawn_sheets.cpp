#include "pdf/drawn_sheets.hpp"

namespace tavro::pdf {
namespace {

// Drawings of one primitive count that a sheet of unshared primitives is compared with: a file of
// many different sheets of one count stays linear in its sheets.
constexpr std::size_t kComparedDrawings = 4;

}  // namespace

bool same_drawing(const Page& a, const Page& b) {
  // Primitives before resources: of sheets that differ, they most often differ early.
  return a.height == b.height && a.layers == b.layers && a.layer_refs == b.layer_refs &&
         a.primitives == b.primitives && a.resources == b.resources;
}

std::optional<std::size_t> DrawnSheets::alike_in(const Drawn& drawn, const Page& sheet) const {
  for (const auto& [page, earlier] : drawn)
    if (alike_(*earlier, sheet)) return page;
  return std::nullopt;
}

std::optional<std::size_t> DrawnSheets::page_drawing(const Page& sheet) const {
  if (sheet.primitives.empty()) return std::nullopt;
  if (const auto shared = drawn_.find(&sheet.primitives.vector()); shared != drawn_.end())
    if (const auto page = alike_in(shared->second, sheet)) return page;
  if (const auto counted = by_count_.find(sheet.primitives.size()); counted != by_count_.end())
    return alike_in(counted->second, sheet);
  return std::nullopt;
}

void DrawnSheets::add(std::size_t page, const Page& sheet) {
  if (sheet.primitives.empty()) return;
  drawn_[&sheet.primitives.vector()].emplace_back(page, &sheet);
  Drawn& counted = by_count_[sheet.primitives.size()];
  if (counted.size() < kComparedDrawings) counted.emplace_back(page, &sheet);
}

}  // namespace tavro::pdf
