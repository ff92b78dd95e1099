#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/model/document.hpp"
#include "core/support/result.hpp"

namespace tavro {

// When a reader reads the sheets' content: while it opens the file, or for each sheet on first use.
enum class ContentReading : std::uint8_t { AtOpen, OnFirstUse };

// A sheet's content as its reader built it, and whether the reader had to leave part of it out.
struct SheetContent {
  Page page;
  bool truncated = false;
};

// A sheet whose content is read on first use. It is built once, by whichever thread asks first (the
// others wait for it), and shared by every copy of the sheet; once built it never changes.
class PageSource {
 public:
  using Build = std::function<Result<SheetContent, std::string>()>;

  explicit PageSource(Build build) : build_(std::move(build)) {}

  // The content, or why it could not be read.
  const Result<SheetContent, std::string>& content() const;

 private:
  mutable std::once_flag built_;
  mutable Build build_;
  mutable std::optional<Result<SheetContent, std::string>> content_;
};

}  // namespace tavro
