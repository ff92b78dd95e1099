#pragma once

#include <string>

namespace tavro {

// Shortest text that reads back as the same double ("0.1", "1e+300", "3"), locale independent.
std::string number_text(double value);
void append_number(std::string& out, double value);

}  // namespace tavro
