#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro {

// How many characters of a caller's argument an error text repeats.
inline constexpr std::size_t kArgumentExcerptCharacters = 256;

// The argument as an error text shows it: whole when short, else its first characters and "…", so a
// huge path or id cannot make an answer as large as the call.
std::string argument_excerpt(std::string_view argument);

}  // namespace tavro
