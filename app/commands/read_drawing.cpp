/*
 * Reads a drawing, or reuses one read lately if path and file identity both match.
 */
#include "app/commands/read_drawing.hpp"

namespace tavro::app {

Result<ReadDrawing, DrawingOpenError> read_drawing(AppState& state, const std::string& path) {
  const auto before = file_identity(path);
  if (before) {
    if (auto known = state.loaded_files().lock()->find(path, *before)) return ReadDrawing{std::move(*known), before};
  }
  auto loaded = open_any_drawing(path, ContentReading::OnFirstUse);
  if (!loaded) return fail(std::move(loaded).error());
  ReadDrawing read{std::move(loaded).value(), std::nullopt};
  // The identity is taken again after reading: a file that changed meanwhile may have been read
  // half old, half new, so it is not kept.
  if (before && file_identity(path) == before) {
    read.unchanged = before;
    state.loaded_files().lock()->keep(path, *before, read.document);
  }
  return read;
}

}  // namespace tavro::app
