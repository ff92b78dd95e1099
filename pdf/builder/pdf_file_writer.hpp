#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.hpp"
#include "pdf/builder/pdf_value.hpp"

namespace tavro::pdf {

// Writes a PDF file object by object: numbers are handed out in order, each object is written once,
// in any order, and the cross-reference table records the exact offset of each.
class PdfFileWriter {
 public:
  // Starts the file with the header of that version ("1.5").
  explicit PdfFileWriter(std::string_view version);

  // From now on the file goes to file as it is written, what was written so far first, and finish
  // hands over nothing; write errors stay on file (ferror). file must be open for writing and seeking.
  void stream_to(std::FILE* file);

  // Puts another version of the same length ("1.6") in the header already written.
  void set_version(std::string_view version);

  PdfRef reserve();
  void write(PdfRef ref, const PdfValue& value);
  // The stream's Length is set from data.
  void write_stream(PdfRef ref, PdfDict dict, std::string_view data);

  // Appends the cross-reference table and the trailer and hands the file over; fails when a reserved
  // object was never written.
  Result<std::vector<std::uint8_t>, std::string> finish(PdfRef root, PdfRef info);

 private:
  void begin_object(PdfRef ref);
  void append(std::string_view text);
  std::size_t size() const { return file_ ? streamed_ : out_.size(); }

  static constexpr std::size_t kNotWritten = static_cast<std::size_t>(-1);

  std::vector<std::uint8_t> out_;
  std::FILE* file_ = nullptr;
  std::size_t streamed_ = 0;  // bytes sent to file_
  std::vector<std::size_t> offsets_;  // by object number - 1
  std::string scratch_;
};

}  // namespace tavro::pdf
