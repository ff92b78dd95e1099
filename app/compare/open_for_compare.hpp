#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/dispatch/app_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro::app {

// Reads the drawing at path through the DWF/DWFx loader, afresh on every call. FileOpen when the
// path names nothing or the loader fails.
Result<Document, AppError> open_for_compare(const std::string& path);

using CompareOpener = std::function<Result<Document, AppError>(const std::string&)>;

// The two documents of one compare call; b is empty when both sides name the same path.
struct CompareDocumentsPair {
  Document a;
  std::optional<Document> b;

  const Document& second() const { return b ? *b : a; }
};

// Opens A, then B unless A failed. A path_b byte for byte equal to path_a is opened only once.
Result<CompareDocumentsPair, AppError> open_both_for_compare(const std::string& path_a, const std::string& path_b,
                                                             const CompareOpener& open = open_for_compare);

}  // namespace tavro::app
