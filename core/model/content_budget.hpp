#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/model/primitive.hpp"

namespace tavro {

// An image resource larger than this is dropped like an unreadable one; no drawing sheet needs it,
// and every output carries it again as text.
inline constexpr std::size_t kMaxImageBytes = std::size_t{64} << 20;

// What the readers may keep of one document's decoded primitives and resource bytes, in all and per
// sheet. They charge it as they read; once a charge is refused the reader stops adding to the sheet
// and keeps what it has, and once the document's part is spent it reads no further sheet.
class ContentBudget {
 public:
  // Held in memory with the outputs of one sheet at a time, this keeps a crafted file's host under
  // 2 GB; real drawing sets stay far below it.
  static constexpr std::uint64_t kDocumentBytes = std::uint64_t{512} << 20;
  // A CAD plot of 5 million segments (about 330 MB of path commands) is a real sheet and is kept whole.
  static constexpr std::uint64_t kSheetBytes = std::uint64_t{384} << 20;

  explicit ContentBudget(std::uint64_t document_limit = kDocumentBytes, std::uint64_t sheet_limit = kSheetBytes)
      : document_limit_(document_limit), sheet_limit_(sheet_limit) {}

  // Begins the next sheet, whose part of the budget starts empty.
  void start_sheet();
  // Adds bytes to what is used; false, with nothing added, when that would pass either limit.
  bool charge(std::uint64_t bytes);
  bool charge(const Primitive& primitive);
  // The sheet is refused whole, its part being over a size limit: the document lacks it.
  void refuse_sheet() { sheet_full_ = truncated_ = true; }
  // A charge of this sheet was refused: nothing more is added to it.
  bool sheet_full() const { return sheet_full_ || exhausted_; }
  // The document's part is spent: no further sheet is read.
  bool exhausted() const { return exhausted_; }
  // Some charge was refused, so the document lacks content of its file.
  bool truncated() const { return truncated_; }
  std::uint64_t used() const { return used_; }
  std::uint64_t sheet_limit() const { return sheet_limit_; }
  // A budget for reading later what would be read next: the document's part is what is left of this
  // one's, the sheet's part the same, nothing used yet.
  ContentBudget rest() const { return ContentBudget(document_limit_ - used_, sheet_limit_); }

 private:
  std::uint64_t document_limit_, sheet_limit_;
  std::uint64_t used_ = 0, sheet_used_ = 0;
  bool sheet_full_ = false, exhausted_ = false, truncated_ = false;
};

// The memory a primitive holds, itself and what it owns (groups with their children), as estimated
// for the budget.
std::size_t primitive_bytes(const Primitive& primitive);
std::size_t primitives_bytes(const std::vector<Primitive>& primitives);

}  // namespace tavro
