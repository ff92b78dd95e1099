#include "app/shell/core/page_address.hpp"

namespace tavro::shell {

bool is_application_page(std::string_view origin, std::string_view uri) {
  if (!uri.starts_with(origin)) return false;
  std::string_view path = uri.substr(origin.size());
  path = path.substr(0, path.find_first_of("?#"));
  return path == "/" || path == "/index.html";
}

}  // namespace tavro::shell
