/*
 * Asks the file system for a path's status, without throwing, and words the answer; a folder
 * counts as present.
 */
#include "app/commands/file_presence.hpp"

#include <filesystem>
#include <system_error>

namespace tavro::app {

std::optional<std::string> missing_file_text(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return "Ficheiro não encontrado: " + path;
  return std::nullopt;
}

}  // namespace tavro::app
