#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::pdf {

// The pieces, one after the other, as one zlib stream (the form of FlateDecode); nothing when zlib
// runs out of memory.
std::optional<std::string> flate_compress(std::initializer_list<std::string_view> pieces);

}  // namespace tavro::pdf
