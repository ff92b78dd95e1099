#pragma once

#include <cstdint>

#include "core/model/content_budget.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro {

// What reading one drawing may decompress and keep. The defaults are the application's; a caller that
// reads many small files in a row, such as a fuzz target, passes smaller ones so that each stays quick.
struct ReadLimits {
  ZipLimits zip;
  std::uint64_t document_bytes = ContentBudget::kDocumentBytes;
  std::uint64_t sheet_bytes = ContentBudget::kSheetBytes;

  ContentBudget content_budget() const { return ContentBudget(document_bytes, sheet_bytes); }
};

}  // namespace tavro
