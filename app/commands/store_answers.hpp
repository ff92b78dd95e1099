#pragma once

#include <cstdint>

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

}  // namespace tavro::app
