#pragma once

#include <string>
#include <string_view>

namespace tavro {

// A-Z to a-z; every other byte unchanged.
std::string ascii_lower(std::string_view text);
// True when the texts are equal once A-Z are read as a-z.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Unicode lower case of the capital and title-case letters (U+0130 to "i" and a combining dot, so the
// text may grow; a capital sigma to the final form unless a letter follows), the one rule by which part
// names and file extensions are compared. Text that is not valid UTF-8, or holds a NUL, is lower-cased
// in its ASCII bytes only, every other byte kept.
std::string unicode_lower(std::string_view text);

}  // namespace tavro
