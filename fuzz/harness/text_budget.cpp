#include "fuzz/harness/text_budget.hpp"

#include <algorithm>
#include <variant>
#include <vector>

namespace tavro::fuzz {
namespace {

bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Every primitive is kept but the texts past the budget; left is what the budget still holds. An
// empty text counts one byte, so that the number of texts is bounded too.
void keep_texts(std::vector<Primitive>& primitives, std::size_t& left) {
  std::erase_if(primitives, [&](Primitive& primitive) {
    if (auto* group = std::get_if<Group>(&primitive)) keep_texts(group->children, left);
    if (auto* group = std::get_if<ClipGroup>(&primitive)) keep_texts(group->children, left);
    auto* text = get_if_unboxed<Text>(&primitive);
    if (!text) return false;
    if (left == 0) return true;
    std::size_t end = std::min(text->text.size(), left);
    while (end > 0 && end < text->text.size() && continues_character(text->text[end])) --end;
    if (end == 0 && !text->text.empty()) return true;
    text->text.resize(end);
    left -= std::max<std::size_t>(end, 1);
    return false;
  });
}

}  // namespace

void keep_text_budget(Document& document, std::size_t sheet, std::size_t bytes) {
  if (sheet >= document.pages.size()) return;
  fill_page(document, sheet);
  keep_texts(document.pages[sheet].primitives.edit(), bytes);
}

}  // namespace tavro::fuzz
