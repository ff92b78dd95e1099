/*
 * Asks the file system about a path through stat, which follows links.
 */
#include "app/files/file_check.hpp"

#include <sys/stat.h>

#include "core/support/argument_excerpt.hpp"

namespace tavro::app {
namespace {

// c_str() is read up to the first NUL, so stat would otherwise look at a shorter path than the one
// given.
bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

std::optional<std::string> missing_file_text(const std::string& path) {
  struct stat info {};
  if (has_nul(path) || ::stat(path.c_str(), &info) != 0) return "Ficheiro não encontrado: " + argument_excerpt(path);
  return std::nullopt;
}

bool is_other_than_regular_file(const std::string& path) {
  struct stat info {};
  // A path with no entry gives false here; missing_file_text reports that case.
  return !has_nul(path) && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace tavro::app
