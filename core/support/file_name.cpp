/*
 * Splits paths as text, without asking the file system. Stem, extension and title all start from
 * file_name_of, so they agree on what the name is. The views returned point into the caller's
 * path, apart from the literal title, and are good only as long as it is.
 */
#include "core/support/file_name.hpp"

#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"

namespace tavro {

std::optional<std::string_view> file_name_of(std::string_view path) {
  while (!path.empty()) {
    if (path.back() == '/') {
      path.remove_suffix(1);
    } else if (path == "." || path.ends_with("/.")) {
      // Only the '.' goes here; the next round removes the '/' before it.
      path.remove_suffix(1);
    } else {
      break;
    }
  }
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  return name;
}

std::optional<std::string_view> file_stem_of(std::string_view path) {
  const auto name = file_name_of(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  return dot == std::string_view::npos || dot == 0 ? *name : name->substr(0, dot);
}

std::optional<std::string_view> file_extension_of(std::string_view path) {
  const auto name = file_name_of(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  // ".profile" has no extension, while "a." has an empty one.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

bool has_pdf_extension(std::string_view path) {
  const auto extension = file_extension_of(path);
  // The check comes first, so unicode_lower gets only valid UTF-8.
  return extension && is_valid_utf8(*extension) && unicode_lower(*extension) == "pdf";
}

std::string_view pdf_title(std::string_view path) {
  constexpr std::string_view kUntitled = "documento";
  const auto stem = file_stem_of(path);
  return stem && is_valid_utf8(*stem) ? *stem : kUntitled;
}

}  // namespace tavro
