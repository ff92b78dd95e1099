#pragma once

#include <string>
#include <string_view>

namespace tavro {

// A-Z to a-z; every other byte unchanged.
std::string ascii_lower(std::string_view text);
// True when the texts are equal once A-Z are read as a-z.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Lower case by the Unicode simple mapping for the Latin, Greek, Cyrillic and Armenian letters and the
// full-width Latin forms; other code points unchanged. Invalid UTF-8 becomes U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace tavro
