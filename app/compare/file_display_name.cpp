/*
 * Turns a path into a name fit for display, with one fixed text when there is none.
 */
#include "app/compare/file_display_name.hpp"

#include "core/support/file_name.hpp"
#include "core/support/utf.hpp"

namespace tavro::app {

std::string file_display_name(std::string_view path) {
  const auto name = file_name_of(path);
  // The empty case must be tested first, since the UTF-8 check dereferences name.
  if (!name || !is_valid_utf8(*name)) return "(sem nome)";
  return std::string(*name);
}

}  // namespace tavro::app
