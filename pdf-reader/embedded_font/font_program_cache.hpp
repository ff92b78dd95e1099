#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// The decoded bytes of an embedded font program stream.
class FontProgram {
 public:
  explicit FontProgram(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The hash of the bytes, worked out on first use.
  std::uint32_t hash() const;

 private:
  std::vector<std::uint8_t> bytes_;
  mutable std::once_flag hashed_;
  mutable std::uint32_t hash_ = 0;
};

// The font programs of one file decoded lately, by stream object, so that font dictionaries sharing a
// descriptor or a program stream decode it once. Holds only the last few: a file of many distinct
// programs keeps no more of them than that. Used by one thread at a time, as the file is.
class FontProgramCache {
 public:
  // The decoded stream under key of a font descriptor; nothing when it is absent, not a stream, or does
  // not decode.
  std::shared_ptr<const FontProgram> decoded(const PdfFile& file, const PdfObject& descriptor, std::string_view key);

 private:
  void keep(ObjectRef ref, std::shared_ptr<const FontProgram> program);

  std::vector<std::pair<ObjectRef, std::shared_ptr<const FontProgram>>> kept_;  // most recent first
};

}  // namespace tavro::pdf_reader
