#pragma once

#include <string>
#include <string_view>

namespace tavro::sign {

// Character data escaped as Canonical XML writes it: & < > and carriage return.
void append_c14n_text(std::string& out, std::string_view text);
// An attribute value escaped as Canonical XML writes it: & < " and tab, line feed, carriage return.
void append_c14n_attribute(std::string& out, std::string_view value);

}  // namespace tavro::sign
