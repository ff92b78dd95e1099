#pragma once

#include <chrono>
#include <string>

namespace tavro::pdf {

// The moment in UTC in the date form of PDF: "D:YYYYMMDDHHmmSS+00'00'".
std::string pdf_date(std::chrono::system_clock::time_point moment);

}  // namespace tavro::pdf
