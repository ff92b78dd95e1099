/*
 * Looks up the last extension of the file name in a fixed table, with a generic binary type for
 * what is not there.
 */
#include "app/shell/core/content_type.hpp"

#include <array>
#include <utility>

namespace tavro::shell {

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
  }};
  // Folders are cut off first so that a dot in them does not count: "/v1.2/readme" has no
  // extension. Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot);
    // The comparison is exact, so ".PNG" gets the generic type.
    for (const auto& [known, type] : kTypes)
      if (extension == known) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace tavro::shell
