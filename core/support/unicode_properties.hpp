#pragma once

namespace tavro {

// Letters (the categories Lu, Ll, Lt, Lm and Lo).
bool is_unicode_letter(char32_t c);
// Decimal digits (the category Nd).
bool is_unicode_decimal_digit(char32_t c);
// The lower case of a capital or title-case letter that has a single-character one; any other
// character unchanged. (U+0130 lowers to two characters: unicode_lower writes it.)
char32_t unicode_simple_lower(char32_t c);

}  // namespace tavro
