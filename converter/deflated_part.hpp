#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/support/result.hpp"
#include "core/zip/zip_writer.hpp"

struct z_stream_s;

namespace tavro::converter {

// A part's bytes deflated as they are written, to the same bytes as deflating them whole, so that a
// large part is never held uncompressed.
class DeflatedPart {
 public:
  explicit DeflatedPart(int level);
  DeflatedPart(DeflatedPart&&) noexcept;
  DeflatedPart& operator=(DeflatedPart&&) noexcept;
  ~DeflatedPart();

  void append(std::string_view bytes);
  // The zip entry of everything appended; a compression failure is reported here.
  Result<ZipCompressedEntry, std::string> finish();

 private:
  bool deflate_input(int flush);

  std::unique_ptr<z_stream_s> stream_;
  bool failed_ = false;
  ZipCompressedEntry entry_;
};

}  // namespace tavro::converter
