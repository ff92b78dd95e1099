#pragma once

#include <optional>
#include <string>

#include "app/files/file_identity.hpp"
#include "app/state/app_state.hpp"
#include "core/support/result.hpp"
#include "pdf-reader/open_any_drawing.hpp"

namespace tavro::app {

struct ReadDrawing {
  Document document;
  // What the file was while it was read; absent when it changed meanwhile or cannot be told.
  std::optional<FileIdentity> unchanged;
};

// The drawing at path, as open_any_drawing reads it (sheets on first use); an unchanged file read lately is not read again,
// its document is shared.
Result<ReadDrawing, DrawingOpenError> read_drawing(AppState& state, const std::string& path);

}  // namespace tavro::app
