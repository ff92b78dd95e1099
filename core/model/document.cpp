/*
 * Edits the order of a document's sheets and loads their content on demand. A sheet with a source
 * is unread; fill_page copies the content in, or records the error, and then drops the source,
 * which marks the sheet as done.
 */
#include "core/model/document.hpp"

#include "core/model/page_source.hpp"

namespace tavro {

void Document::remove_page(std::size_t index) {
  if (index < pages.size()) pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(index));
}

void Document::move_page(std::size_t from, std::size_t to) {
  if (from >= pages.size() || to >= pages.size() || from == to) return;
  Page moved = std::move(pages[from]);
  pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(from));
  // Here to counts positions after the removal: moving 0 to 2 in A B C D leaves B C D, then gives
  // B C A D.
  pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

bool fill_page(Document& document, std::size_t index) {
  if (index >= document.pages.size() || !document.pages[index].source) return false;
  Page& page = document.pages[index];
  const auto& content = page.source->content();
  if (!content) {
    page.content_error = content.error();
  } else {
    // The name and the size stay as the sheet has them: the name may have been changed since.
    const Page& read = content->page;
    page.layers = read.layers;
    page.primitives = read.primitives;
    page.markups = read.markups;
    page.resources = read.resources;
    page.layer_refs = read.layer_refs;
    page.plot_scale = read.plot_scale;
    page.paper_unit = read.paper_unit;
    // Only ever set here, so one truncated sheet marks the whole document.
    if (content->truncated) document.content_truncated = true;
  }
  // Comes after the copies, which read from the source's content. A failed sheet drops its source
  // too, so it is not tried again.
  page.source.reset();
  return true;
}

void fill_pages(Document& document) {
  for (std::size_t i = 0; i < document.pages.size(); ++i) fill_page(document, i);
}

bool has_unread_content(const Document& document, std::optional<std::size_t> index) {
  if (index) return *index < document.pages.size() && document.pages[*index].source != nullptr;
  for (const Page& page : document.pages)
    if (page.source) return true;
  return false;
}

}  // namespace tavro
