#pragma once

#include <string_view>

#include "pdf/builder/pdf_value.hpp"

namespace tavro::pdf {

// A PDF file that new objects can be added to, each numbered by the file.
class PdfObjectSink {
 public:
  // Adds the object and gives its reference.
  virtual PdfRef add(const PdfValue& value) = 0;
  // Adds a stream as given (no filter added); its Length is set from data.
  virtual PdfRef add_stream(PdfDict dict, std::string_view data) = 0;

 protected:
  ~PdfObjectSink() = default;
};

}  // namespace tavro::pdf
