#pragma once

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

namespace tavro::app {

// This user's print folder, "tavro2d-print-<uid>" in the given temporary folder.
inline std::filesystem::path print_folder_path(const std::filesystem::path& temporary_folder) {
  return temporary_folder / ("tavro2d-print-" + std::to_string(::getuid()));
}

// "tavro_print_<ms>.pdf", or "tavro_print_<ms>_<n>.pdf" when several prints end in one millisecond.
inline bool is_print_file_name(const std::string& name) {
  static const std::regex kName(R"(tavro_print_[0-9]+(_[0-9]+)?\.pdf)");
  return std::regex_match(name, kName);
}

}  // namespace tavro::app
