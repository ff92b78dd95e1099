#pragma once

#include <string_view>

namespace tavro::pdf {

// The advance of a WinAnsiEncoding byte string in Helvetica or Helvetica-Bold, in ems.
double helvetica_text_width(std::string_view win_ansi, bool bold);

}  // namespace tavro::pdf
