#pragma once

#include <string_view>
#include <vector>

namespace tavro {

// True for the code points Unicode gives the White_Space property.
bool is_unicode_white_space(char32_t code_point);

// The UTF-8 text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// The pieces of UTF-8 text between runs of Unicode white space; no empty pieces.
std::vector<std::string_view> split_at_white_space(std::string_view text);

}  // namespace tavro
