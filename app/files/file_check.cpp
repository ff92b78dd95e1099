#include "app/files/file_check.hpp"

#include <sys/stat.h>

namespace tavro::app {

std::optional<std::string> missing_file_text(const std::string& path) {
  struct stat info {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
    return "Ficheiro não encontrado: " + path;
  }
  return std::nullopt;
}

}  // namespace tavro::app
