/*
 * Loads the documents of one compare call. open_both_for_compare runs the given opener on A and
 * then B, and passes on the first error unchanged.
 */
#include "app/compare/open_for_compare.hpp"

#include "app/files/file_check.hpp"
#include "pdf-reader/open_any_drawing.hpp"
#include "core/support/argument_excerpt.hpp"

namespace tavro::app {

Result<Document, AppError> open_for_compare(const std::string& path) {
  if (auto missing = missing_file_text(path)) return fail(AppError::file_open(std::move(*missing)));
  auto document = open_any_drawing(path);
  if (!document) {
    return fail(AppError::file_open("Erro ao abrir '" + argument_excerpt(path) + "' para comparação: " + document.error().message));
  }
  return std::move(document).value();
}

Result<CompareDocumentsPair, AppError> open_both_for_compare(const std::string& path_a, const std::string& path_b,
                                                             const CompareOpener& open) {
  auto a = open(path_a);
  if (!a) return fail(std::move(a).error());
  CompareDocumentsPair pair{std::move(a).value(), std::nullopt};
  // b stays empty here, so second() returns A's document for both sides. Only the text is
  // compared, so two spellings of one file are loaded separately.
  if (path_b == path_a) return pair;
  auto b = open(path_b);
  if (!b) return fail(std::move(b).error());
  pair.b = std::move(b).value();
  return pair;
}

}  // namespace tavro::app
