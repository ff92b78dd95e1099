#include "core/model/document.hpp"

namespace tavro {

void Document::remove_page(std::size_t index) {
  if (index < pages.size()) pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(index));
}

void Document::move_page(std::size_t from, std::size_t to) {
  if (from >= pages.size() || to >= pages.size() || from == to) return;
  Page moved = std::move(pages[from]);
  pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(from));
  pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

}  // namespace tavro
