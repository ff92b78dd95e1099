#pragma once

#include <cstddef>

#include "core/model/document.hpp"

namespace tavro::fuzz {

// Keeps the sheet's texts, in painting order, to bytes of text in all: the text that reaches the
// budget is cut there (at a character's start), the texts after it are left out. Reads the sheet's
// content first when it is still unread.
void keep_text_budget(Document& document, std::size_t sheet, std::size_t bytes);

}  // namespace tavro::fuzz
