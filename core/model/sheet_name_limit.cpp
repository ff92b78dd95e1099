/*
 * Finds overlong names by comparing utf8_prefix's size with the name's, and cuts by resizing in
 * place, so names within the limit stay untouched.
 */
#include "core/model/sheet_name_limit.hpp"

#include "core/support/utf.hpp"

namespace tavro {

bool is_sheet_name_too_long(std::string_view name) {
  return utf8_prefix(name, kMaxSheetNameCharacters).size() < name.size();
}

void shorten_long_sheet_names(Document& document) {
  for (Page& page : document.pages) {
    if (is_sheet_name_too_long(page.name)) page.name.resize(utf8_prefix(page.name, kMaxSheetNameCharacters).size());
  }
}

}  // namespace tavro
