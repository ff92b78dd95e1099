#pragma once

#include <cstdint>
#include <string_view>

namespace tavro::pdf_reader {

// An operator's name as one number, its bytes in order, so that operators are told apart by a
// switch instead of by hashing their names; 0 for a name longer than any operator's (three bytes).
constexpr std::uint32_t operator_code(std::string_view name) {
  const auto byte = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(name[i])}; };
  switch (name.size()) {
    case 1: return byte(0);
    case 2: return byte(0) << 8 | byte(1);
    case 3: return byte(0) << 16 | byte(1) << 8 | byte(2);
    default: return 0;
  }
}

}  // namespace tavro::pdf_reader
