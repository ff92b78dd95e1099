#pragma once

#include <cstdint>
#include <string>

#include "app/dispatch/app_error.hpp"
#include "app/dispatch/command_answer.hpp"

namespace tavro::app {

// The answers of the commands that look a document and one of its sheets up in the store.
inline CommandAnswer document_not_found() {
  return CommandAnswer::of_error(AppError::document_not_found().message());
}

inline CommandAnswer page_not_found(std::uint64_t index) {
  return CommandAnswer::of_error(AppError::page_not_found(index).message());
}

// A sheet whose content could not be read when it was first needed answers as a file that did not open.
inline CommandAnswer page_unreadable(const std::string& reason) {
  return CommandAnswer::of_error(AppError::file_open(reason).message());
}

}  // namespace tavro::app
