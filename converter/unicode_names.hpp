#pragma once

#include <string>
#include <string_view>

namespace tavro::converter {

// Replaces every character that is not a Unicode letter or digit, nor one of keep, by "_", one for one;
// each invalid UTF-8 byte counts as one character. At most max_characters characters are kept.
std::string replace_non_alphanumeric(std::string_view text, std::string_view keep,
                                     std::size_t max_characters = std::string::npos);

}  // namespace tavro::converter
