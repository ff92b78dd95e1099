#include "app/files/file_check.hpp"

#include <sys/stat.h>

#include "app/edit/sheet_limits.hpp"
#include "core/loader/open_drawing.hpp"
#include "core/support/argument_excerpt.hpp"

namespace tavro::app {
namespace {

bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

std::optional<std::string> missing_file_text(const std::string& path) {
  struct stat info {};
  if (has_nul(path) || ::stat(path.c_str(), &info) != 0) return "Ficheiro não encontrado: " + argument_excerpt(path);
  return std::nullopt;
}

bool is_other_than_regular_file(const std::string& path) {
  struct stat info {};
  return !has_nul(path) && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

Result<Document, CoreError> open_regular_drawing(const std::string& path) {
  if (is_other_than_regular_file(path)) return fail(CoreError::io(kNotRegularFileText));
  auto document = open_drawing(path);
  if (document) shorten_long_sheet_names(*document);
  return document;
}

}  // namespace tavro::app
