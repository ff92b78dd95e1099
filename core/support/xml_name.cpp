/*
 * Returns a view into the caller's text, empty when the name ends in a colon.
 */
#include "core/support/xml_name.hpp"

namespace tavro {

std::string_view xml_local_name(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace tavro
