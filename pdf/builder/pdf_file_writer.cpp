/*
 * Output grows through append, which either fills a buffer in memory or writes to a file, while
 * size() gives the offset of the next byte in both cases. Each object's offset is noted as the
 * object begins, and finish turns those offsets into the cross-reference table. Numbers can be
 * reserved before their objects are written, so objects may refer to one another in any order;
 * finish comes last.
 */
#include "pdf/builder/pdf_file_writer.hpp"

#include <algorithm>
#include <cstdio>

namespace tavro::pdf {

PdfFileWriter::PdfFileWriter(std::string_view version) {
  append("%PDF-");
  append(version);
  // A comment of high bytes marks the file as binary for transfer programs.
  append("\n%\xE2\xE3\xCF\xD3\n");
}

// file_ is set first so that append sends the buffered bytes to the file and counts them in
// streamed_. Offsets recorded before the switch therefore stay right.
void PdfFileWriter::stream_to(std::FILE* file) {
  file_ = file;
  append({reinterpret_cast<const char*>(out_.data()), out_.size()});
  out_ = {};
}

void PdfFileWriter::set_version(std::string_view version) {
  constexpr std::size_t kVersionAt = 5;  // after "%PDF-"
  if (kVersionAt + version.size() >= size()) return;
  if (!file_) {
    std::copy(version.begin(), version.end(), out_.begin() + kVersionAt);
  } else if (std::fseek(file_, kVersionAt, SEEK_SET) == 0) {
    // Written past append on purpose: these bytes replace others, and counting them in streamed_
    // would shift every later offset. The seek to the end puts the next object back in its place.
    std::fwrite(version.data(), 1, version.size(), file_);
    std::fseek(file_, 0, SEEK_END);
  }
}

PdfRef PdfFileWriter::reserve() {
  offsets_.push_back(kNotWritten);
  return {static_cast<std::uint32_t>(offsets_.size())};
}

void PdfFileWriter::begin_object(PdfRef ref) {
  // Numbers start at 1. A number that was not reserved here, 0 included, makes at() throw.
  offsets_.at(ref.number - 1) = size();
  append(std::to_string(ref.number));
  append(" 0 obj\n");
}

void PdfFileWriter::write(PdfRef ref, const PdfValue& value) {
  begin_object(ref);
  scratch_.clear();
  append_value(scratch_, value);
  scratch_ += "\nendobj\n";
  append(scratch_);
}

void PdfFileWriter::write_stream(PdfRef ref, PdfDict dict, std::string_view data) {
  begin_object(ref);
  dict.set("Length", data.size());
  scratch_.clear();
  append_value(scratch_, dict);
  scratch_ += "\nstream\n";
  append(scratch_);
  append(data);
  append("\nendstream\nendobj\n");
}

Result<std::vector<std::uint8_t>, std::string> PdfFileWriter::finish(PdfRef root, PdfRef info) {
  std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
  table.reserve(table.size() + offsets_.size() * 20);
  char line[32];
  for (std::size_t i = 0; i < offsets_.size(); ++i) {
    if (offsets_[i] == kNotWritten) return fail("objecto " + std::to_string(i + 1) + " não escrito");
    // Each entry must be exactly 20 bytes, since readers find entries by multiplication: offset 17
    // gives "0000000017 00000 n " and the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[i]);
    table += line;
  }
  // Taken before the table is appended, because startxref must point at the word "xref".
  const std::size_t table_offset = size();
  append(table);
  PdfDict trailer;
  trailer.set("Size", offsets_.size() + 1).set("Root", root).set("Info", info);
  scratch_ = "trailer\n";
  append_value(scratch_, trailer);
  scratch_ += "\nstartxref\n" + std::to_string(table_offset) + "\n%%EOF\n";
  append(scratch_);
  return std::move(out_);
}

void PdfFileWriter::append(std::string_view text) {
  if (file_) {
    std::fwrite(text.data(), 1, text.size(), file_);
    streamed_ += text.size();
  } else {
    out_.insert(out_.end(), text.begin(), text.end());
  }
}

}  // namespace tavro::pdf
