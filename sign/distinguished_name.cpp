#include "sign/distinguished_name.hpp"

#include "core/support/white_space.hpp"

namespace tavro::sign {

std::optional<std::string> dn_piece_value(std::string_view name_text, std::string_view key) {
  std::size_t start = 0;
  while (start <= name_text.size()) {
    const std::size_t comma = name_text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? name_text.size() : comma;
    const std::string_view piece = trim_white_space(name_text.substr(start, end - start));
    if (piece.starts_with(key)) return std::string(piece.substr(key.size()));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return std::nullopt;
}

std::optional<std::string> dn_organization(std::string_view name_text) { return dn_piece_value(name_text, "O="); }

}  // namespace tavro::sign
